// Identifiers, selectors and the per-device configuration keys.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "ascii.h"
#include "devices/devices.h"

namespace devices {

namespace {

// Returns the value of a hex digit of either case, or -1 for any other character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal, or hex after 0x; a bare "0x" is read as decimal and fails. Empty text, signs, trailing
// characters, overflow and values above max give nullopt: "0x1F" with max 255 is 31, "256" fails.
std::optional<uint64_t> number(std::string_view t, uint64_t max) {
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v > max) return std::nullopt;
  return v;
}

std::string hex(uint32_t v, int digits) {
  char b[16];
  // Pads to the given digit count: hex(0x50, 4) gives "0x0050".
  std::snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

// Node types are given as GUID text or by the short names of the two kinds
// the extension unit search tells apart.
std::optional<Guid> node_type(std::string_view t) {
  // Short names match case-insensitively; anything else must be braced GUID text.
  if (rtl::iequals(t, "dev_specific") || rtl::iequals(t, "xu")) return kNodeDevSpecific;
  if (rtl::iequals(t, "processing")) return kNodeVideoProcessing;
  return Guid::parse(t);
}

std::string node_name(const Guid& g) {
  if (g == kNodeDevSpecific) return "dev_specific";
  if (g == kNodeVideoProcessing) return "processing";
  return g.text();
}

// Each entry holds the key, whether it takes a list of values, and its help text; apply_setting
// accepts only keys found here.
constexpr SettingInfo kKeys[] = {
    {"friendly_name", false, "the video input category entry's FriendlyName"},
    {"clsid", false, "the category entry's filter class (CLSID) text"},
    {"video", false, "1: the device has a video input category entry, 0: none"},
    {"driver", false, "1: the camera driver stand-in serves the device, 0: no driver"},
    {"hardware_ids", true, "the hardware-id list, any number of strings (none: no hardware id)"},
    {"nodes", true, "topology node types in index order: dev_specific (xu), processing, or {GUID}"},
    {"pages", true, "property page classes ({GUID}) the filter offers"},
    {"missing", true, "interfaces the filter lacks: IBaseFilter IKsObject IKsControl IKsPropertySet "
                      "IKsTopologyInfo IAMVideoProcAmp ISpecifyPropertyPages"},
    {"bag_unreadable", false, "1: the category entry's property bag cannot be read"},
    {"bind_fails", false, "1: the category entry's moniker cannot be bound"},
    {"chip_id", false, "the byte register 0xFF50 answers (0xB0 is the accepted chip)"},
    {"reject", true, "requests answered as unsupported: all, camera[:ID], unit[:ID], procamp[:ID], reg:ADDR"},
    {"fail", true, "requests whose transfer fails: all, camera[:ID], unit[:ID], procamp[:ID], reg:ADDR"},
    {"still_stuck", false, "1: still capture never clears word 7 of property 8"},
    {"still_polls", false, "gets of property 8 that still report word 7 = 1 after a capture"},
    {"format", false, "the raw frame's format code, 0 to 255 (0 BGR24, 1 I420, 3 YUY2)"},
    {"width", false, "the raw frame's width: a multiple of 8, 0 to 2040"},
    {"height", false, "the raw frame's height: a multiple of 8, 0 to 2040"},
    {"raw_short", false, "bytes left out at the end of the raw frame file"},
    {"scene", false, "1: the raw frame shows the bars with fine detail and noise, as a camera's "
                     "picture does; 0: plain colour bars"},
    {"powerline", false, "the power-line code at power-on: 0 disabled, 1 50 Hz, 2 60 Hz"},
};

std::string join(const std::vector<std::string>& v) {
  std::string s;
  // Single spaces between items, none at either end.
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

}  // namespace

// ---- GUIDs ------------------------------------------------------------------

std::optional<Guid> Guid::parse(std::string_view t) {
  // Only the 38-character braced form: dashes at 9, 14, 19 and 24, and 32 hex digits between them.
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  static constexpr int kDash[] = {9, 14, 19, 24};
  uint8_t bytes[16];
  int n = 0;
  for (size_t i = 1; i < 37;) {
    if (std::find(std::begin(kDash), std::end(kDash), static_cast<int>(i)) != std::end(kDash)) {
      if (t[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = hex_digit(t[i]), lo = hex_digit(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  Guid g;
  // Text order is most significant first: the first eight digits make data1, the next four data2,
  // then data3; data4 keeps its bytes in text order.
  g.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::copy(bytes + 8, bytes + 16, g.data4.begin());
  return g;
}

std::string Guid::text() const {
  char b[40];
  std::snprintf(b, sizeof b, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return b;
}

void Guid::store(uint8_t* p) const {
  // In binary the first three fields are little-endian and data4 is copied as is, so bytes come
  // out in a different order than the text shows.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(data1 >> (8 * i));
  p[4] = static_cast<uint8_t>(data2);
  p[5] = static_cast<uint8_t>(data2 >> 8);
  p[6] = static_cast<uint8_t>(data3);
  p[7] = static_cast<uint8_t>(data3 >> 8);
  std::copy(data4.begin(), data4.end(), p + 8);
}

Guid Guid::load(const uint8_t* p) {
  Guid g;
  // The inverse of store; p must point at 16 readable bytes.
  g.data1 = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  g.data2 = static_cast<uint16_t>(p[4] | p[5] << 8);
  g.data3 = static_cast<uint16_t>(p[6] | p[7] << 8);
  std::copy(p + 8, p + 16, g.data4.begin());
  return g;
}

// ---- selectors --------------------------------------------------------------

std::optional<Selector> Selector::parse(std::string_view text, std::string& error) {
  // Text before the first colon picks the kind; anything after it, even empty, is the argument.
  auto colon = text.find(':');
  std::string_view head = text.substr(0, colon);
  std::optional<std::string_view> arg;
  if (colon != std::string_view::npos) arg = text.substr(colon + 1);
  Selector s;
  // all takes no argument, so "all:1" falls through to the unknown-selector error.
  if (rtl::iequals(head, "all") && !arg) return s;
  if (rtl::iequals(head, "reg")) {
    // reg needs an address from 0 to 0xFFFF, decimal or 0x hex.
    auto a = arg ? number(*arg, 0xFFFF) : std::nullopt;
    if (!a) {
      error = "\"" + std::string(text) + "\": reg: needs a register address 0 to 0xFFFF";
      return std::nullopt;
    }
    s.kind = Kind::Register;
    s.address = static_cast<uint16_t>(*a);
    return s;
  }
  if (rtl::iequals(head, "camera")) s.kind = Kind::Camera;
  else if (rtl::iequals(head, "unit")) s.kind = Kind::Unit;
  else if (rtl::iequals(head, "procamp")) s.kind = Kind::ProcAmp;
  else {
    error = "\"" + std::string(text) + "\" is no request selector; use all, camera[:ID], unit[:ID], "
            "procamp[:ID] or reg:ADDR";
    return std::nullopt;
  }
  // Without an argument the id stays empty and matches every id of the kind; "camera:" fails
  // because the empty argument is no number.
  if (arg) {
    auto id = number(*arg, 0xFFFFFFFFu);
    if (!id) {
      error = "\"" + std::string(text) + "\": the id is not a number";
      return std::nullopt;
    }
    s.id = static_cast<uint32_t>(*id);
  }
  return s;
}

std::string Selector::text() const {
  switch (kind) {
    case Kind::All: return "all";
    // Four hex digits, in a form parse accepts again: reg:0x0050.
    case Kind::Register: return "reg:" + hex(address, 4);
    case Kind::Camera:
    case Kind::Unit:
    case Kind::ProcAmp: {
      std::string h = kind == Kind::Camera ? "camera" : kind == Kind::Unit ? "unit" : "procamp";
      return id ? h + ":" + std::to_string(*id) : h;
    }
  }
  return "?";
}

// ---- configurations ---------------------------------------------------------

Config Config::camera(std::string name) {
  // Fixed identity strings, a processing node at index 0, the dev-specific node at index 1 and one
  // property page; other fields keep their defaults.
  Config c;
  c.name = std::move(name);
  c.friendly_name = "KarstCam, USB2.0 Camera";
  c.clsid = std::string(kProxyClsid);
  c.hardware_ids = {"USB\\VID_7A31&PID_8421&REV_0100", "USB\\VID_7A31&PID_8421"};
  c.nodes = {kNodeVideoProcessing, kNodeDevSpecific};
  c.pages = {kVideoProcAmpPage};
  return c;
}

Config Config::usb(std::string name) {
  // A plain USB device: no driver, no video category entry and a single hardware id.
  Config c;
  c.name = std::move(name);
  c.driver = false;
  c.video = false;
  c.hardware_ids = {"USB\\VID_0000&PID_0000"};
  return c;
}

bool valid_name(std::string_view n) {
  // 1 to 64 characters, each a letter, digit, underscore, dash or dot.
  if (n.empty() || n.size() > 64) return false;
  return std::all_of(n.begin(), n.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.';
  });
}

std::span<const SettingInfo> setting_keys() { return kKeys; }

std::string apply_setting(Config& c, std::string_view key, std::span<const std::string> values) {
  const SettingInfo* info = nullptr;
  // Keys match case-insensitively; from here on the table's spelling is used.
  for (const auto& k : kKeys)
    if (rtl::iequals(k.key, key)) info = &k;
  if (!info) return "unknown key \"" + std::string(key) + "\"; 'desk help device set' lists the keys";
  const std::string k(info->key);
  // Single-value keys need exactly one value; list keys take 0 to 64.
  if (!info->list && values.size() != 1)
    return k + " takes exactly one value, not " + std::to_string(values.size());
  constexpr size_t kMaxText = 1024, kMaxItems = 64;
  if (info->list && values.size() > kMaxItems) return k + " takes at most 64 values";
  for (const auto& v : values) {
    if (v.size() > kMaxText) return k + ": a value is longer than 1024 characters";
    if (v.find('\0') != std::string::npos) return k + ": a value holds a NUL character";
  }
  // Edits go to a copy that replaces c only when every value is accepted, so a bad value leaves
  // the configuration unchanged.
  Config n = c;
  auto flag = [&](bool& f) -> std::string {
    // Only the exact strings 0 and 1 are accepted.
    if (values[0] != "0" && values[0] != "1") return k + " is 0 or 1, not \"" + values[0] + "\"";
    f = values[0] == "1";
    return "";
  };
  auto num = [&](uint32_t& out, uint64_t max, uint32_t multiple = 1) -> std::string {
    auto v = number(values[0], max);
    // Width 644 fails since 644 % 8 is 4, and 2048 fails as above 2040.
    if (!v || *v % multiple != 0)
      return k + " must be a number from 0 to " + std::to_string(max) +
             (multiple > 1 ? " and a multiple of " + std::to_string(multiple) : "") + ", not \"" +
             values[0] + "\"";
    out = static_cast<uint32_t>(*v);
    return "";
  };
  auto selectors = [&](std::vector<Selector>& out) -> std::string {
    // A list key replaces the whole list, so no values clear it.
    out.clear();
    for (const auto& v : values) {
      std::string e;
      auto s = Selector::parse(v, e);
      if (!s) return k + ": " + e;
      out.push_back(*s);
    }
    return "";
  };
  auto guids = [&](std::vector<Guid>& out, bool nodes) -> std::string {
    out.clear();
    for (const auto& v : values) {
      auto g = nodes ? node_type(v) : Guid::parse(v);
      if (!g) return k + ": \"" + v + "\" is no " + (nodes ? "node type" : "{GUID}");
      out.push_back(*g);
    }
    return "";
  };
  std::string e;
  if (k == "friendly_name") n.friendly_name = values[0];
  else if (k == "clsid") n.clsid = values[0];
  else if (k == "video") e = flag(n.video);
  else if (k == "driver") e = flag(n.driver);
  else if (k == "hardware_ids") {
    for (const auto& v : values)
      if (v.empty()) return k + ": an empty string would end the list; leave it out";
    n.hardware_ids.assign(values.begin(), values.end());
  } else if (k == "nodes") e = guids(n.nodes, true);
  else if (k == "pages") e = guids(n.pages, false);
  else if (k == "missing") {
    n.missing.clear();
    for (const auto& v : values) {
      auto it = std::find_if(kInterfaceNames.begin(), kInterfaceNames.end(),
                             [&](std::string_view i) { return rtl::iequals(i, v); });
      if (it == kInterfaceNames.end()) return k + ": \"" + v + "\" is no interface of the filter";
      // Stores the table's spelling and drops repeats, so "ikscontrol IKsControl" gives one entry.
      if (std::find(n.missing.begin(), n.missing.end(), *it) == n.missing.end()) n.missing.emplace_back(*it);
    }
  } else if (k == "bag_unreadable") e = flag(n.bag_unreadable);
  else if (k == "bind_fails") e = flag(n.bind_fails);
  else if (k == "chip_id") {
    uint32_t v = 0;
    // Read through a 32-bit value, then narrowed; the limit 255 keeps it in range.
    e = num(v, 255);
    n.chip_id = static_cast<uint8_t>(v);
  } else if (k == "reject") e = selectors(n.reject);
  else if (k == "fail") e = selectors(n.fail);
  else if (k == "still_stuck") e = flag(n.still_stuck);
  else if (k == "still_polls") e = num(n.still_polls, 1000000);
  else if (k == "format") e = num(n.format, 255);
  else if (k == "width") e = num(n.width, 2040, 8);
  else if (k == "height") e = num(n.height, 2040, 8);
  else if (k == "raw_short") e = num(n.raw_short, 0xFFFFFFFFu);
  else if (k == "scene") e = flag(n.scene);
  else if (k == "powerline") e = num(n.powerline, 2);
  if (!e.empty()) return e;
  c = std::move(n);
  return "";
}

// Every key in table order with its value as text; nodes, selectors and chip_id are written in
// forms apply_setting accepts again, and hardware ids appear in quotes.
std::vector<std::pair<std::string, std::string>> describe(const Config& c) {
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  auto sel = [](const std::vector<Selector>& v) {
    std::vector<std::string> t;
    for (const auto& s : v) t.push_back(s.text());
    return join(t);
  };
  std::vector<std::string> nodes, pages;
  for (const auto& g : c.nodes) nodes.push_back(node_name(g));
  for (const auto& g : c.pages) pages.push_back(g.text());
  std::vector<std::string> ids;
  for (const auto& h : c.hardware_ids) ids.push_back("\"" + h + "\"");
  return {
      {"friendly_name", c.friendly_name},
      {"clsid", c.clsid},
      {"video", b(c.video)},
      {"driver", b(c.driver)},
      {"hardware_ids", join(ids)},
      {"nodes", join(nodes)},
      {"pages", join(pages)},
      {"missing", join(c.missing)},
      {"bag_unreadable", b(c.bag_unreadable)},
      {"bind_fails", b(c.bind_fails)},
      {"chip_id", hex(c.chip_id, 2)},
      {"reject", sel(c.reject)},
      {"fail", sel(c.fail)},
      {"still_stuck", b(c.still_stuck)},
      {"still_polls", std::to_string(c.still_polls)},
      {"format", std::to_string(c.format)},
      {"width", std::to_string(c.width)},
      {"height", std::to_string(c.height)},
      {"raw_short", std::to_string(c.raw_short)},
      {"scene", b(c.scene)},
      {"powerline", std::to_string(c.powerline)},
  };
}

}  // namespace devices
