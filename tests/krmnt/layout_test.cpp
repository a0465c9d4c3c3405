// Dialog 102 in every language it ships in: each control lands at the pixel
// rectangle Windows gives it, its dialog units times the base units of the
// template's font (6 x 13 for MS Sans Serif 8, also where the system's
// code page takes the CJK face), rounded as MulDiv rounds.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "krmnt.h"

namespace {

using desktest::Machine;
using namespace krmnt;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rect& r) {
  return o << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

std::string read(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each language's dialog 102 as the resource script writes it: control id
// to its x, y, cx, cy in dialog units.
struct Dialog {
  int cx = 0, cy = 0;
  std::map<int, std::vector<int>> items;
};

std::map<int, Dialog> dialogs_of_the_script() {
  std::map<std::string, int> ids;
  std::string header = read(KRMNT_RESOURCE_H);
  std::smatch m;
  for (auto it = header.cbegin(); std::regex_search(it, header.cend(), m, std::regex(R"(#define\s+(\w+)\s+(\d+))"));
       it = m.suffix().first)
    ids[m[1]] = std::stoi(m[2]);

  std::map<int, Dialog> out;
  std::istringstream rc(read(KRMNT_RC));
  std::string line;
  int lang = 0;
  Dialog* d = nullptr;
  const std::regex language(R"(^// (\d+)$)"), head(R"(^IDD_MONITOR_DIALOG DIALOGEX \d+, \d+, (\d+), (\d+))"),
      item(R"(^\s*(GROUPBOX|PUSHBUTTON|LTEXT|CONTROL)\s+"[^"]*",\s*(\w+),(.*)$)");
  while (std::getline(rc, line)) {
    if (std::regex_match(line, m, language)) lang = std::stoi(m[1]);
    if (std::regex_search(line, m, head)) {
      d = &out[lang];
      d->cx = std::stoi(m[1]);
      d->cy = std::stoi(m[2]);
    } else if (d && line == "END") {
      d = nullptr;
    } else if (d && std::regex_match(line, m, item)) {
      std::vector<std::string> fields;
      std::stringstream rest(m[3].str());
      for (std::string f; std::getline(rest, f, ',');) fields.push_back(f);
      size_t first = m[1] == "CONTROL" ? 2 : 0;  // a CONTROL's class and style come first
      std::vector<int> v;
      for (size_t i = first; i < first + 4 && i < fields.size(); ++i) v.push_back(std::stoi(fields[i]));
      d->items[ids.at(m[2])] = v;
    }
  }
  return out;
}

Rect rect_of(const json& w, const char* what) {
  const json& r = w[what];
  return {r[0], r[1], r[2], r[3]};
}

int muldiv(int v, int mul, int div) { return (v * mul + div / 2) / div; }

// The sanitizers make each start of KrMnt several times slower: there, one
// language for each code page and face the panel meets is enough.
#if defined(__SANITIZE_ADDRESS__)
bool tried(int lang) { return lang == 1033 || lang == 1026 || lang == 1028 || lang == 1041 || lang == 1045; }
#else
bool tried(int) { return true; }
#endif

TEST(Layout, EveryLanguagesZoomPanelPlacesItsControlsAsWindowsDoes) {
  auto dialogs = dialogs_of_the_script();
  ASSERT_EQ(dialogs.size(), 22u);
  Machine m;
  m.must({"reg", "set", "HKLM\\SOFTWARE\\KarstCam", "StartPreview", "dword", "1"});
  m.must({"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421", "APCustomer", "dword", "0"});
  for (const auto& [lang, d] : dialogs) {
    if (!tried(lang)) continue;
    SCOPED_TRACE("language " + std::to_string(lang));
    // A machine of that country: its language and its code page.
    m.must({"language", std::to_string(lang)});
    m.must({"locale", std::to_string(lang)});
    unsigned pid = start(m);
    std::string hwnd = main_window(m, pid);
    command(m, hwnd, kCommandZoom);
    std::map<std::string, json> windows;
    for (const json& w : desk_json(m, {"windows", "--all", "--pid", std::to_string(pid)})) windows[w["hwnd"]] = w;
    Rect client = rect_of(windows[hwnd], "client");
    EXPECT_EQ(client.right - client.left, muldiv(d.cx, 6, 4));
    EXPECT_EQ(client.bottom - client.top, muldiv(d.cy, 13, 8));
    json controls = desk_json(m, {"controls", hwnd});
    ASSERT_EQ(controls.size(), d.items.size());
    for (const auto& c : controls) {
      const std::vector<int>& du = d.items.at(c["id"].get<int>());
      ASSERT_EQ(du.size(), 4u);
      Rect want{muldiv(du[0], 6, 4), muldiv(du[1], 13, 8), 0, 0};
      want.right = want.left + muldiv(du[2], 6, 4);
      want.bottom = want.top + muldiv(du[3], 13, 8);
      Rect r = rect_of(windows[c["hwnd"]], "rect");
      Rect got{r.left - client.left, r.top - client.top, r.right - client.left, r.bottom - client.top};
      EXPECT_EQ(got, want) << "control " << c["id"];
    }
    m.must({"kill", std::to_string(pid)});
    m.must({"wait", "exit", std::to_string(pid), "--timeout", "30"});
  }
}

}  // namespace
