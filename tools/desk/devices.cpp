// Devices and the camera: list, add, remove, plug, unplug and fault devices;
// read the camera's registers, properties and its driver's request log.
#include <cstdio>

#include "context.h"
#include "devices/devices.h"

namespace desk {

namespace {

// Status codes the server returns for device requests; device_explain turns each of them into a
// sentence that names the device.
constexpr uint32_t kErrAlreadyExists = 183;
constexpr uint32_t kErrInvalidName = 123;
constexpr uint32_t kErrWriteFault = 29;
constexpr uint32_t kErrNotConnected = 1167;

// Builds the explain callback passed to ctx.call. The lambda copies the name so it stays valid
// after the caller's string is gone. It maps each known status to a sentence about that device and
// returns an empty string for any other code.
Explain device_explain(const std::string& name) {
  return [name](uint32_t code) -> std::string {
    switch (code) {
      // The same not-found text that find_device throws, so both paths read alike.
      case kErrFileNotFound: return "no device named " + name + " ('desk device list' shows them)";
      case kErrAlreadyExists: return "a device named " + name + " exists";
      case kErrInvalidName: return "\"" + name + "\" is no device name (letters, digits, '_', '-', '.')";
      case kErrWriteFault: return "the machine's device configuration cannot be saved";
      case kErrNotConnected: return "the device is unplugged";
      case 1450: return "the machine has as many devices as it takes";
      default: return "";
    }
  };
}

// Hex dump of bytes, two lower-case digits each, separated by single spaces with no trailing
// space: {0x0a, 0xff} gives "0a ff", and an empty vector gives "".
std::string hex_bytes(const std::vector<uint8_t>& b) {
  std::string s;
  // Each byte prints as exactly two digits, so h needs room for only those two and the terminating
  // NUL.
  char h[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(h, sizeof h, "%02x", b[i]);
    s += (i ? " " : "") + std::string(h);
  }
  return s;
}

// Upper-case hex with a 0x prefix, zero-padded to at least digits digits: hexn(0x1A, 4) gives
// "0x001A". Wider values are not cut, so hexn(0x12345, 4) gives "0x12345".
std::string hexn(uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

// Turns a device record into JSON. Each setting string "key=value" becomes an object member, and
// the fault bits become two booleans: bit 0 is bag_unreadable and bit 1 is bind_fails.
json info_json(const proto::DeviceInfo& d) {
  json settings = json::object();
  for (const auto& kv : d.settings) {
    // Splits at the first '=', so a value may itself hold '='. A string with no '=' becomes a key
    // with an empty value.
    auto eq = kv.find('=');
    settings[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
  }
  return {{"name", d.name},
          {"present", d.present != 0},
          {"driver", d.driver != 0},
          {"video", d.video != 0},
          {"friendly_name", d.friendly_name},
          {"clsid", d.clsid},
          {"hardware_ids", d.hardware_ids},
          {"nodes", d.nodes},
          {"pages", d.pages},
          {"missing", d.missing},
          {"bag_unreadable", (d.faults & 1) != 0},
          {"bind_fails", (d.faults & 2) != 0},
          {"open_handles", d.open_handles},
          {"settings", settings}};
}

// Lists every device and returns the one whose name matches exactly, case included. The add, set
// and show verbs use it to read back what the server now holds.
proto::DeviceInfo find_device(Context& ctx, const std::string& name) {
  auto rep = ctx.call<proto::Req::device_list>({0}, "cannot list the devices");
  for (auto& d : rep.devices)
    if (d.name == name) return d;
  throw Failure("no device named " + name + " ('desk device list' shows them)");
}

// How the log shows a request: its set, id and kind.
std::string describe_request(const proto::DriverLogEntry& e) {
  // Kinds 0 and 1 are opens and closes. Any other kind is a control request, shown by its code
  // unless it is a property request long enough to decode.
  if (e.kind == 0) return "open";
  if (e.kind == 1) return "close";
  std::string s = "control " + hexn(e.code, 8);
  // A request with another control code, or one shorter than the property header, stays "control
  // 0x" plus its eight-digit code.
  if (e.code != devices::kIoctlKsProperty || e.input.size() < devices::kKsPropertySize) return s;
  s = "property";
  // The property header holds the set's GUID in bytes 0 to 15, the property id at offset 16 and
  // the flags at 20. A topology request adds a node id at 24, which is read only when the buffer
  // is long enough.
  auto set = devices::Guid::load(e.input.data());
  uint32_t id = devices::get_u32(e.input, 16), flags = devices::get_u32(e.input, 20);
  std::string name = set == devices::kCameraPropertySet  ? "camera"
                     : set == devices::kUnitPropertySet  ? "unit"
                     : set == devices::kVideoProcAmpSet ? "procamp"
                                                         : set.text();
  // The topology bit is masked off before the get/set test, so a topology get still reads " get ";
  // any other type shows the whole flags in hex. For example, a topology get of id 3 in the camera
  // set on node 2 reads "property get camera:3 node 2".
  uint32_t type = flags & ~devices::kTypeTopology;
  s += type == devices::kTypeGet ? " get " : type == devices::kTypeSet ? " set " : " " + hexn(flags, 8) + " ";
  s += name + ":" + std::to_string(id);
  if ((flags & devices::kTypeTopology) && e.input.size() >= devices::kKsPNodeSize)
    s += " node " + std::to_string(devices::get_u32(e.input, 24));
  return s;
}

// Reads the whole driver log in pages. Each call asks for entries after the last sequence number
// seen, starting from 0, and the loop ends at the first empty reply. dropped is overwritten by
// each reply, so it ends with the last reply's count.
std::vector<proto::DriverLogEntry> read_log(Context& ctx, const std::string& name, uint64_t& dropped) {
  std::vector<proto::DriverLogEntry> all;
  uint64_t after = 0;
  for (;;) {
    auto rep = ctx.call<proto::Req::camera_log>({name, 0, after}, "cannot read the driver log of " + name,
                                                device_explain(name));
    dropped = rep.dropped;
    if (rep.entries.empty()) break;
    // The next call asks for entries after this page's last seq.
    after = rep.entries.back().seq;
    for (auto& e : rep.entries) all.push_back(std::move(e));
  }
  return all;
}

}  // namespace

// Registers the device and camera command groups. Option values live in structs held by shared_ptr
// and captured by each callback, so they outlive this function while CLI11 writes into them during
// parsing. ctx is captured by reference and must outlive the app.
void add_device_verbs(CLI::App& app, Context& ctx) {
  CLI::App* device = ctx.group(app, "device", "List, add, remove, plug, unplug and fault devices");

  CLI::App* list = device->add_subcommand("list", "List the machine's devices in enumeration order");
  list->callback([&ctx] {
    auto rep = ctx.call<proto::Req::device_list>({0}, "cannot list the devices");
    json j = json::array();
    std::string t;
    // JSON and text are built in one pass. Each text line gives the name, the plug state, the
    // quoted friendly name when the device has a video entry, and the hardware ids joined by ", ".
    for (const auto& d : rep.devices) {
      j.push_back(info_json(d));
      std::string ids;
      for (const auto& h : d.hardware_ids) ids += (ids.empty() ? "" : ", ") + h;
      t += d.name + "  " + (d.present ? "plugged in" : "unplugged") + "  " +
           (d.video ? "\"" + d.friendly_name + "\"" : "(no video entry)") + "  " +
           (ids.empty() ? "(no hardware id)" : ids) + "\n";
    }
    // An empty machine prints a message instead of empty text.
    if (rep.devices.empty()) t = "no devices\n";
    ctx.print(j, t);
  });

  struct AddOpts {
    std::string name, kind = "camera";
    // SIZE_MAX marks --at as not given, since every index a person types is smaller.
    size_t at = SIZE_MAX;
  };
  auto ao = std::make_shared<AddOpts>();
  CLI::App* add = device->add_subcommand("add", "Add a device, plugged in");
  add->add_option("DEVICE", ao->name, "A name for it: letters, digits, '_', '-', '.'")->required();
  add->add_option("--kind", ao->kind, "camera (the KarstCam camera) or usb (hardware ids only)")
      ->option_text("KIND");
  add->add_option("--at", ao->at, "Its index in the enumeration order (default: last)")->option_text("N");
  add->footer("Change what it looks like with 'desk device set DEVICE KEY VALUE...'.");
  add->callback([&ctx, ao] {
    ctx.allow_start();
    uint32_t kind;
    if (ao->kind == "camera") kind = 0;
    else if (ao->kind == "usb") kind = 1;
    else throw Failure("--kind is camera or usb, not \"" + ao->kind + "\"");
    if (!devices::valid_name(ao->name))
      throw Failure("\"" + ao->name + "\" is no device name (1 to 64 letters, digits, '_', '-', '.')");
    uint32_t at = 0xFFFFFFFFu;  // the protocol's "append"
    // With --at, the index is checked against a fresh device count. With 3 devices, N may be 0 to
    // 3, and 3 is the same place as appending.
    if (ao->at != SIZE_MAX) {
      size_t count = ctx.call<proto::Req::device_list>({0}, "cannot list the devices").devices.size();
      if (ao->at > count)
        throw Failure("--at " + std::to_string(ao->at) + " is past the end: the machine has " + std::to_string(count) +
                      " device" + (count == 1 ? "" : "s") + ", so N is 0 to " + std::to_string(count));
      at = static_cast<uint32_t>(ao->at);
    }
    // Failures such as a duplicate or invalid name come back worded by device_explain.
    ctx.call<proto::Req::device_add>({ao->name, kind, at}, "cannot add device " + ao->name,
                                     device_explain(ao->name));
    // Reads the new device back so the output shows what the server made for the kind.
    auto d = find_device(ctx, ao->name);
    ctx.print(info_json(d), "added " + ao->kind + " " + ao->name);
  });

  // Each verb gets its own storage for DEVICE, so no two verbs write into one variable.
  auto rname = std::make_shared<std::string>();
  CLI::App* remove = device->add_subcommand("remove", "Remove a device from the machine");
  remove->add_option("DEVICE", *rname, "The device's name")->required();
  remove->callback([&ctx, rname] {
    ctx.allow_start();
    ctx.call<proto::Req::device_remove>({*rname}, "cannot remove device " + *rname, device_explain(*rname));
    ctx.print(json{{"removed", *rname}}, "removed " + *rname);
  });

  // One loop builds both plug and unplug. Each pass makes its own pname and captures present by
  // value, so each callback keeps its own name and direction.
  for (bool present : {true, false}) {
    auto pname = std::make_shared<std::string>();
    CLI::App* v = device->add_subcommand(present ? "plug" : "unplug",
                                         present ? "Plug a device in (it powers up afresh)"
                                                 : "Unplug a device (its open handles stop working)");
    v->add_option("DEVICE", *pname, "The device's name")->required();
    v->callback([&ctx, pname, present] {
      ctx.allow_start();
      ctx.call<proto::Req::device_plug>({*pname, present ? 1u : 0u},
                                        std::string("cannot ") + (present ? "plug in " : "unplug ") + *pname,
                                        device_explain(*pname));
      ctx.print(json{{"name", *pname}, {"present", present}},
                *pname + (present ? " plugged in" : " unplugged"));
    });
  }

  struct SetOpts {
    std::string name, key;
    std::vector<std::string> values;
  };
  auto so = std::make_shared<SetOpts>();
  CLI::App* set = device->add_subcommand("set", "Change a device's setting or fault");
  set->add_option("DEVICE", so->name, "The device's name")->required();
  set->add_option("KEY", so->key, "The setting")->required();
  set->add_option("VALUE", so->values, "Its value; list settings take any number, also none");
  {
    // The help footer is built from the key table, marking list keys with [VALUE...] and the
    // others with a single VALUE.
    std::string footer = "Keys:\n";
    for (const auto& k : devices::setting_keys())
      footer += "  " + std::string(k.key) + (k.list ? " [VALUE...]" : " VALUE") + "\n      " +
                std::string(k.help) + "\n";
    footer += "Numbers are decimal or 0x hexadecimal.";
    set->footer(footer);
  }
  set->callback([&ctx, so] {
    ctx.allow_start();
    // Checked here first for a precise message; the server checks again.
    devices::Config scratch = devices::Config::camera("x");
    // The scratch config serves only this check and is then dropped; the text thrown is
    // apply_setting's own.
    if (auto e = devices::apply_setting(scratch, so->key, so->values); !e.empty()) throw Failure(e);
    ctx.call<proto::Req::device_set>({so->name, so->key, so->values}, "cannot set " + so->key + " of " + so->name,
                                     device_explain(so->name));
    auto d = find_device(ctx, so->name);
    // The key is lowered and matched against the start of each setting string: key "Gain" looks
    // for one beginning "gain=". value stays empty when nothing matches, and it prints as (none).
    std::string key = rtl::ascii_lower(so->key), value;
    for (const auto& kv : d.settings)
      if (kv.compare(0, key.size() + 1, key + "=") == 0) value = kv.substr(key.size() + 1);
    ctx.print(json{{"name", so->name}, {"key", key}, {"value", value}},
              so->name + " " + key + " = " + (value.empty() ? "(none)" : value));
  });

  auto sname = std::make_shared<std::string>();
  CLI::App* show = device->add_subcommand("show", "Show every setting of a device");
  show->add_option("DEVICE", *sname, "The device's name")->required();
  show->callback([&ctx, sname] {
    // The header gives the plug state and the open-handle count, with a plural "s" for any count
    // other than 1.
    auto d = find_device(ctx, *sname);
    std::string t = d.name + (d.present ? " (plugged in" : " (unplugged") + ", " +
                    std::to_string(d.open_handles) + " open handle" + (d.open_handles == 1 ? "" : "s") + ")\n";
    for (const auto& kv : d.settings) {
      auto eq = kv.find('=');
      char line[64];
      // line holds two spaces, the key padded to 15 columns and a space; snprintf cuts a key that
      // does not fit in the 64-byte buffer.
      std::snprintf(line, sizeof line, "  %-15s ", kv.substr(0, eq).c_str());
      std::string v = kv.substr(eq + 1);
      t += line + (v.empty() ? "(none)" : v) + "\n";
    }
    ctx.print(info_json(d), t);
  });

  CLI::App* camera = ctx.group(app, "camera", "Read the camera's registers, properties and driver log");

  struct RegOpts {
    std::string name, addr, count;
  };
  auto ro = std::make_shared<RegOpts>();
  CLI::App* regs = camera->add_subcommand("regs", "Read the camera chip's registers");
  regs->add_option("DEVICE", ro->name, "The camera's name")->required();
  regs->add_option("ADDR", ro->addr, "The first register, 0 to 0xFFFF");
  regs->add_option("COUNT", ro->count, "How many (default 1)");
  regs->footer("Without ADDR shows every register that is not 0.");
  regs->callback([&ctx, ro] {
    // Without ADDR, the whole register space (0x10000 registers from address 0) is read, and only
    // the non-zero ones are shown.
    uint32_t addr = 0, count = 0x10000;
    if (!ro->addr.empty()) {
      addr = static_cast<uint32_t>(parse_number(ro->addr, "ADDR", 0, 0xFFFF));
      // COUNT is bounded by 0x10000 - addr, so the range never passes 0xFFFF: ADDR 0xFFF0 allows
      // COUNT 1 to 16.
      count = ro->count.empty() ? 1 : static_cast<uint32_t>(parse_number(ro->count, "COUNT", 1, 0x10000 - addr));
    } else if (!ro->count.empty()) {
      // COUNT given alone is rejected rather than read from register 0.
      throw Failure("COUNT needs ADDR");
    }
    auto rep = ctx.call<proto::Req::camera_regs>({ro->name, addr, count}, "cannot read the registers of " + ro->name,
                                                 device_explain(ro->name));
    std::string t;
    json j;
    // The sparse form keys the JSON by a four-digit hex address. Value i of the reply is register
    // i because the read started at 0.
    if (ro->addr.empty()) {
      j = json::object();
      for (uint32_t i = 0; i < rep.values.size(); ++i) {
        if (!rep.values[i]) continue;
        j[hexn(i, 4)] = rep.values[i];
        t += hexn(i, 4) + " = " + hexn(rep.values[i], 2) + "\n";
      }
      if (t.empty()) t = "every register is 0\n";
    } else {
      j = json{{"address", addr}, {"values", rep.values}};
      // The dump prints rows of 16 values, each labelled with its address; the last row may be
      // shorter. COUNT 20 from 0x0100 gives a full row at 0x0100 and a 4-value row at 0x0110.
      for (uint32_t i = 0; i < rep.values.size(); i += 16) {
        std::vector<uint8_t> row(rep.values.begin() + i,
                                 rep.values.begin() + std::min<size_t>(rep.values.size(), i + 16));
        t += hexn(addr + i, 4) + ": " + hex_bytes(row) + "\n";
      }
    }
    ctx.print(j, t);
  });

  auto pname = std::make_shared<std::string>();
  CLI::App* props = camera->add_subcommand("props", "Show the camera's property records and controls");
  props->add_option("DEVICE", *pname, "The camera's name")->required();
  props->callback([&ctx, pname] {
    auto s = ctx.call<proto::Req::camera_state>({*pname}, "cannot read the state of " + *pname,
                                                device_explain(*pname));
    json recs = json::object();
    std::string t;
    for (const auto& r : s.records) {
      recs[std::to_string(r.id)] = r.words;
      char head[16];
      std::snprintf(head, sizeof head, "property %-3u", r.id);
      t += head;
      for (uint32_t w : r.words) t += " " + hexn(w, 8);
      t += "\n";
    }
    // Power-line codes 0 to 2 have names; any other value prints "?" beside the number.
    static const char* kCodes[] = {"disabled", "50 Hz", "60 Hz"};
    std::string pl = s.powerline >= 0 && s.powerline <= 2 ? kCodes[s.powerline] : "?";
    t += "power-line frequency " + std::to_string(s.powerline) + " (" + pl + "), flags " +
         std::to_string(s.powerline_flags) + "\n";
    t += "chip id " + hexn(s.chip_id, 2) + ", unit address " + hexn(s.address, 4) + ", " +
         (s.burst ? "burst" : "single") + " writes\n";
    t += "still frames written " + std::to_string(s.captures) + "\n";
    ctx.print(json{{"records", recs},
                   {"powerline", s.powerline},
                   {"powerline_flags", s.powerline_flags},
                   {"chip_id", s.chip_id},
                   {"address", s.address},
                   {"burst", s.burst != 0},
                   {"captures", s.captures}},
              t);
  });

  struct LogOpts {
    std::string name;
    bool clear = false;
  };
  auto lo = std::make_shared<LogOpts>();
  CLI::App* log = camera->add_subcommand("log", "Show every request the camera's driver received");
  log->add_option("DEVICE", lo->name, "The camera's name")->required();
  log->add_flag("--clear", lo->clear, "Empty the log after showing it");
  log->footer(
      "In order: opens, closes and device controls with their process, request, data\n"
      "buffer as it arrived, the driver's answer and what it wrote back.");
  log->callback([&ctx, lo] {
    uint64_t dropped = 0;
    // The whole log is read before any output. dropped tells how many older entries the log no
    // longer holds.
    auto entries = read_log(ctx, lo->name, dropped);
    json j = json::array();
    std::string t;
    if (dropped) t += "(" + std::to_string(dropped) + " older entries dropped)\n";
    for (const auto& e : entries) {
      json x = {{"seq", e.seq}, {"pid", e.pid},
                {"kind", e.kind == 0 ? "open" : e.kind == 1 ? "close" : "control"}};
      std::string line = "#" + std::to_string(e.seq) + " pid " + std::to_string(e.pid) + " " + describe_request(e);
      // Only kind 2 adds the code, status and buffers; any higher kind shows as control without
      // them.
      if (e.kind == 2) {
        x["code"] = e.code;
        x["request"] = describe_request(e);
        x["status"] = e.status;
        x["returned"] = e.returned;
        x["input"] = hex_bytes(e.input);
        x["data"] = hex_bytes(e.data);
        x["reply"] = hex_bytes(e.reply);
        // A non-zero status prints as an error number. returned counts the bytes the driver wrote
        // back.
        line += e.status ? " -> error " + std::to_string(e.status) : " -> ok";
        if (e.returned) line += ", " + std::to_string(e.returned) + " bytes back";
        line += "\n    request " + hex_bytes(e.input) + "\n    data    " + hex_bytes(e.data);
        if (!e.reply.empty()) line += "\n    reply   " + hex_bytes(e.reply);
      }
      j.push_back(x);
      t += line + "\n";
    }
    // "no requests" appears only when nothing was dropped either; a log with dropped entries alone
    // still prints their count.
    if (entries.empty() && !dropped) t = "no requests\n";
    // Clearing runs only when there was something to show. It passes the last shown entry's seq in
    // both fields where read_log passes 0 and its cursor. The output still lists the entries that
    // were read.
    if (lo->clear && !entries.empty())
      ctx.call<proto::Req::camera_log>({lo->name, entries.back().seq, entries.back().seq},
                                       "cannot clear the driver log of " + lo->name, device_explain(lo->name));
    ctx.print(json{{"dropped", dropped}, {"entries", j}}, t);
  });
}

}  // namespace desk
