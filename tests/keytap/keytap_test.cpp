// The hot-key library in a fresh machine: KarstHK.exe installs the hook, a
// winprobe window of another process receives the keys (so the hook runs
// where the platform loads it), and the client's trace lines show what was
// posted to its "KarstHK" window.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using Seq = std::vector<std::string>;

constexpr const char* kClient = "C:\\Program Files\\KarstCam\\KarstHK.exe";
constexpr const char* kProbe = "C:\\Tests\\winprobe.exe";
constexpr const char* kCustomerKey = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421";
constexpr const char* kOemIni = "C:\\WINDOWS\\OEM.ini";

void idle(const desktest::Machine& m) { m.must({"wait", "idle", "--timeout", "30"}); }

unsigned start(const desktest::Machine& m, const Seq& args) {
  unsigned pid = m.run(args);
  idle(m);
  return pid;
}

Seq starting_with(const Seq& all, const std::string& prefix) {
  Seq out;
  for (auto& l : all)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// One phase of a key into the foreground window.
void key(const desktest::Machine& m, unsigned vk, unsigned scan, bool up) {
  m.must({"key", up ? "--up" : "--down", "--vk", std::to_string(vk), "--scan", std::to_string(scan)});
  idle(m);
}

std::string hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// Counts the openings of one file of a host folder, whoever opens it.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_OPEN), 0) << dir;
  }
  ~OpenWatch() { close(fd_); }
  // Openings of `name` since the last call.
  int opened(const std::string& name) {
    int n = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t got; (got = read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + got;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len && name == e->name) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return n;
  }

 private:
  int fd_;
};

// A machine with the client running and a receiver in the foreground.
struct Desk {
  desktest::Machine m;
  unsigned client = 0, receiver = 0;
  Desk() {
    client = start(m, {kClient});
    EXPECT_EQ(starting_with(m.trace(client), "KarstHK: installHook"), Seq{"KarstHK: installHook 1"});
    receiver = start(m, {kProbe, "window", "target", "visible"});
  }
  Seq posted() const { return starting_with(m.trace(client), "KarstHK: message"); }
  Seq keys_seen() const { return starting_with(m.trace(receiver), "target p WM_KEY"); }
};

const char kLaunchOnly[] = "[Hot_Key]\r\nLaunch_Capture_ScanCode=yes\r\nZoomIn_Out_ScanCode=No\r\n";

TEST(Keytap, ReleasedCameraKeysPostTheCustomersMessage) {
  struct Case {
    const char* name;
    Seq customer;     // desk reg set TYPE DATA for "APCustomer"
    const char* ini;  // C:\WINDOWS\OEM.ini, nullptr for none
    unsigned vk, scan;
    unsigned message;  // posted on release; 0 for none
    bool reads_ini;
  };
  const Case cases[] = {
      {"launch only", {"dword", "5"}, kLaunchOnly, 0xFF, 2, 1283, true},
      {"scan 1 gives the same message", {"dword", "5"}, kLaunchOnly, 0xFF, 1, 1283, true},
      {"scan 3 gives the same message", {"dword", "5"}, kLaunchOnly, 0xFF, 3, 1283, true},
      {"scan 4 is no camera key", {"dword", "5"}, kLaunchOnly, 0xFF, 4, 0, true},
      {"another virtual-key code", {"dword", "5"}, kLaunchOnly, 0x41, 2, 0, true},
      {"first of the range", {"dword", "1"}, kLaunchOnly, 0xFF, 2, 1283, true},
      {"last of the range", {"dword", "19"}, kLaunchOnly, 0xFF, 2, 1283, true},
      {"both switches", {"dword", "5"},
       "[Hot_Key]\r\nLaunch_Capture_ScanCode=yEs\r\nZoomIn_Out_ScanCode=YeS\r\n", 0xFF, 2, 1282, true},
      {"zoom only", {"dword", "5"},
       "[Hot_Key]\r\nLaunch_Capture_ScanCode=nO\r\nZoomIn_Out_ScanCode=YES\r\n", 0xFF, 1, 1284, true},
      {"both NO", {"dword", "5"},
       "[Hot_Key]\r\nLaunch_Capture_ScanCode=NO\r\nZoomIn_Out_ScanCode=NO\r\n", 0xFF, 2, 0, true},
      {"yes followed by further words", {"dword", "5"},
       "[Hot_Key]\r\nLaunch_Capture_ScanCode=YES\r\nZoomIn_Out_ScanCode=yes please\r\n", 0xFF, 2, 0, true},
      {"an empty switch is neither", {"dword", "5"},
       "[Hot_Key]\r\nLaunch_Capture_ScanCode=YES\r\nZoomIn_Out_ScanCode=\r\n", 0xFF, 2, 0, true},
      {"no Hot_Key section", {"dword", "5"}, "[Frequency]\r\nPowerFrequency=50\r\n", 0xFF, 2, 0, true},
      {"no OEM.ini", {"dword", "5"}, nullptr, 0xFF, 2, 0, false},
      {"customer 20 reads no OEM.ini", {"dword", "20"}, kLaunchOnly, 0xFF, 2, 0, false},
      {"customer 0 reads no OEM.ini", {"dword", "0"}, kLaunchOnly, 0xFF, 2, 0, false},
      {"customer 31, scan 95", {"dword", "31"}, kLaunchOnly, 0x41, 95, 1285, false},
      {"customer 31, scan 95, vk 0xFF", {"dword", "31"}, kLaunchOnly, 0xFF, 95, 1285, false},
      {"customer 31 has no 1-19 keys", {"dword", "31"}, kLaunchOnly, 0xFF, 2, 0, false},
      {"customer 999, scan 72", {"dword", "999"}, kLaunchOnly, 0x26, 72, 1287, false},
      {"customer 999, scan 80", {"dword", "999"}, kLaunchOnly, 0x28, 80, 1287, false},
      {"customer 999, scan 30", {"dword", "999"}, kLaunchOnly, 0x41, 30, 1287, false},
      {"customer 999, scan 75", {"dword", "999"}, kLaunchOnly, 0x25, 75, 0, false},
      {"the number stored as a string", {"sz", "5"}, kLaunchOnly, 0xFF, 2, 0, false},
  };
  // One client and one receiver for all: the number and the file change
  // while they run, and each change must count from the next key.
  Desk d;
  OpenWatch watch(d.m.host("C:\\WINDOWS"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seq set = {"reg", "set", kCustomerKey, "APCustomer"};
    set.insert(set.end(), c.customer.begin(), c.customer.end());
    d.m.must(set);
    if (c.ini)
      d.m.write_file(kOemIni, c.ini);
    else
      std::filesystem::remove(d.m.host(kOemIni));
    watch.opened("OEM.ini");
    const size_t posted = d.posted().size(), seen = d.keys_seen().size();

    key(d.m, c.vk, c.scan, false);
    EXPECT_EQ(d.posted().size(), posted) << "pressing posts nothing";
    EXPECT_EQ(watch.opened("OEM.ini") > 0, c.reads_ini) << "on press";

    key(d.m, c.vk, c.scan, true);
    Seq now = d.posted();
    Seq added(now.begin() + static_cast<ptrdiff_t>(std::min(posted, now.size())), now.end());
    const unsigned lp_down = 0x00000001u | c.scan << 16, lp_up = lp_down | 0xC0000000u;
    Seq want;
    if (c.message) {
      char line[128];
      std::snprintf(line, sizeof line, "KarstHK: message %u wParam 0x%X lParam 0x%X scan %u", c.message,
                    c.vk, lp_up, c.scan);
      want.push_back(line);
    }
    EXPECT_EQ(added, want);
    EXPECT_EQ(watch.opened("OEM.ini") > 0, c.reads_ini) << "on release";
    // The key itself always goes on to its window, unchanged.
    Seq keys = d.keys_seen();
    EXPECT_EQ(Seq(keys.begin() + static_cast<ptrdiff_t>(std::min(seen, keys.size())), keys.end()),
              (Seq{"target p WM_KEYDOWN " + std::to_string(c.vk) + " " + hex(lp_down),
                   "target p WM_KEYUP " + std::to_string(c.vk) + " " + hex(lp_up)}));
  }
}

TEST(Keytap, TheHookRunsInTheReceiverBeforeItsWindowAndEndsWithTheClient) {
  Desk d;
  auto hooks = nlohmann::json::parse(d.m.must({"--json", "hooks"}));
  ASSERT_EQ(hooks.size(), 1u);
  EXPECT_EQ(hooks[0]["module"], "C:\\Program Files\\KarstCam\\keytap.dll");
  EXPECT_EQ(hooks[0]["proc"], "?keyboardProc@@YGJHIJ@Z");
  EXPECT_EQ(hooks[0]["pid"], d.client);

  // Without the customer key: one trace line per event, in the receiving
  // process, before its window gets the key.
  d.m.must({"reg", "delete", kCustomerKey});
  key(d.m, 0x41, 0x1e, false);
  key(d.m, 0x41, 0x1e, true);
  Seq order;
  for (auto& l : d.m.trace(d.receiver))
    if (l == "Read failed...!!!!!!!!" || l.rfind("target p WM_KEY", 0) == 0) order.push_back(l);
  EXPECT_EQ(order, (Seq{"Read failed...!!!!!!!!", "target p WM_KEYDOWN 65 001e0001",
                        "Read failed...!!!!!!!!", "target p WM_KEYUP 65 c01e0001"}));
  EXPECT_EQ(starting_with(d.m.trace(d.client), "Read failed"), Seq{});
  EXPECT_EQ(d.posted(), Seq{});

  // Closing the client's window ends it; it takes its hook away.
  std::string hwnd = d.m.must({"wait", "window", "--class", "KarstHK", "--timeout", "10"});
  hwnd.erase(hwnd.find_last_not_of("\n") + 1);
  d.m.must({"close", hwnd});
  EXPECT_EQ(nlohmann::json::parse(d.m.must({"--json", "wait", "exit", std::to_string(d.client), "--timeout",
                                             "10"}))["exit_code"],
            0);
  EXPECT_EQ(starting_with(d.m.trace(d.client), "KarstHK: uninstallHook"), Seq{"KarstHK: uninstallHook 1"});
  EXPECT_EQ(d.m.must({"hooks"}), "no hooks\n");
  key(d.m, 0x41, 0x1e, true);
  EXPECT_EQ(starting_with(d.m.trace(d.receiver), "Read failed").size(), 2u);
}

TEST(Keytap, WithoutAKarstHKWindowNothingIsPosted) {
  desktest::Machine m;
  m.must({"reg", "set", kCustomerKey, "APCustomer", "dword", "5"});
  m.write_file(kOemIni, kLaunchOnly);
  unsigned installer = start(m, {"C:\\Tests\\hookprobe.exe"});
  // A client finds the three functions by their decorated names or by
  // ordinals 1, 2, 3, and nothing else of the library.
  EXPECT_EQ(starting_with(m.trace(installer), "hookprobe"),
            (Seq{"hookprobe exports install=1 proc=1 uninstall=1 ordinals=3 other=0", "hookprobe installHook 1"}));
  // A window titled "KarstHK" is not of that class; the receiver is another.
  unsigned titled = start(m, {kProbe, "window", "KarstHK"});
  unsigned receiver = start(m, {kProbe, "window", "target", "visible"});
  key(m, 0xFF, 2, false);
  key(m, 0xFF, 2, true);
  EXPECT_EQ(starting_with(m.trace(titled), "KarstHK p"), Seq{});
  EXPECT_EQ(starting_with(m.trace(receiver), "target p WM_KEY"),
            (Seq{"target p WM_KEYDOWN 255 00020001", "target p WM_KEYUP 255 c0020001"}));
}

}  // namespace
