// The device tree: enumeration order, plug state, open handles, the driver's
// request log, and the configuration file that survives a server restart.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ascii.h"
#include "devices/devices.h"

namespace devices {

namespace {

using json = nlohmann::json;

// Numbers the entry from the device's counter and then trims from the front, so the log holds at
// most kMaxLog of the newest entries. dropped counts every entry removed, and seq keeps rising
// past the dropped ones.
void append(Device& d, LogEntry e) {
  e.seq = d.next_seq++;
  d.log.push_back(std::move(e));
  while (d.log.size() > kMaxLog) {
    d.log.pop_front();
    ++d.dropped;
  }
}

// The file keeps what `desk device set` takes: every key as a string or a list
// of strings, so that loading goes through the same checks.
json to_json(const Config& c) {
  // Besides the setting keys, only name and present are stored as JSON types; from_json reads them
  // separately.
  json j = {{"name", c.name}, {"present", c.present}};
  auto strings = [](const auto& v, auto fn) {
    json a = json::array();
    for (const auto& x : v) a.push_back(fn(x));
    return a;
  };
  auto self = [](const std::string& s) { return s; };
  auto guid = [](const Guid& g) { return g.text(); };
  auto sel = [](const Selector& s) { return s.text(); };
  j["friendly_name"] = c.friendly_name;
  j["clsid"] = c.clsid;
  j["video"] = c.video ? "1" : "0";
  j["driver"] = c.driver ? "1" : "0";
  j["hardware_ids"] = strings(c.hardware_ids, self);
  j["nodes"] = strings(c.nodes, guid);
  j["pages"] = strings(c.pages, guid);
  j["missing"] = strings(c.missing, self);
  j["bag_unreadable"] = c.bag_unreadable ? "1" : "0";
  j["bind_fails"] = c.bind_fails ? "1" : "0";
  char chip[8];
  // Uppercase hex with at least two digits, e.g. 160 gives "0xA0". Eight bytes hold "0xFF" and the
  // NUL, and snprintf cuts anything longer.
  std::snprintf(chip, sizeof chip, "0x%02X", c.chip_id);
  j["chip_id"] = chip;
  j["reject"] = strings(c.reject, sel);
  j["fail"] = strings(c.fail, sel);
  j["still_stuck"] = c.still_stuck ? "1" : "0";
  j["still_polls"] = std::to_string(c.still_polls);
  j["format"] = std::to_string(c.format);
  j["width"] = std::to_string(c.width);
  j["height"] = std::to_string(c.height);
  j["raw_short"] = std::to_string(c.raw_short);
  j["scene"] = c.scene ? "1" : "0";
  j["powerline"] = std::to_string(c.powerline);
  return j;
}

// Starts from the camera defaults for the name, so any key missing from the file keeps its camera
// value and present defaults to true. Keys are applied in setting_keys() order, not file order,
// and the first bad value stops the load with the device name and the checker's message.
bool from_json(const json& j, Config& c, std::string& why) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
      !valid_name(j["name"].get<std::string>())) {
    why = "a device without a valid name";
    return false;
  }
  std::string name = j["name"].get<std::string>();
  c = Config::camera(name);
  c.present = j.value("present", true);
  for (const auto& k : setting_keys()) {
    auto it = j.find(std::string(k.key));
    if (it == j.end()) continue;
    std::vector<std::string> values;
    // A single string counts as a list of one value.
    if (it->is_string()) values.push_back(it->get<std::string>());
    else if (it->is_array()) {
      for (const auto& v : *it) {
        if (!v.is_string()) {
          why = name + ": " + std::string(k.key) + " holds a value that is not a string";
          return false;
        }
        values.push_back(v.get<std::string>());
      }
    } else {
      why = name + ": " + std::string(k.key) + " is neither a string nor a list";
      return false;
    }
    if (auto e = apply_setting(c, k.key, values); !e.empty()) {
      why = name + ": " + e;
      return false;
    }
  }
  return true;
}

}  // namespace

Handle::Handle(std::weak_ptr<Device> d, uint64_t generation, uint32_t pid)
    : dev_(std::move(d)), generation_(generation), pid_(pid) {}

// Does nothing if the Device is already gone. It does not check the generation, so a handle ended
// by unplug or removal still lowers the count and logs its close. The count never goes below zero.
Handle::~Handle() {
  auto d = dev_.lock();
  if (!d) return;
  if (d->open_handles) --d->open_handles;
  LogEntry e;
  e.kind = LogEntry::Kind::Close;
  e.pid = pid_;
  append(*d, std::move(e));
}

// A handle is alive only while its device exists, is still in the generation the handle was opened
// in, and is present. Unplug, replug and removal each bump the generation, so a handle never comes
// back to life.
std::shared_ptr<Device> Handle::device() const {
  auto d = dev_.lock();
  return d && d->generation == generation_ && d->config.present ? d : nullptr;
}

Tree::Tree(std::string config_file, std::string windows_dir)
    : file_(std::move(config_file)), windows_dir_(std::move(windows_dir)) {}

// Either every device in the file is loaded or none is. The result goes into devices_ only when
// the whole list passes, and otherwise the new machine's single camera replaces it. Returns false
// whenever problem holds a message.
bool Tree::load(std::string& problem) {
  devices_.clear();
  std::ifstream f(file_);
  // No file means a new machine: the default camera is created and saved, and success depends only
  // on that save.
  if (!f) {
    auto d = std::make_shared<Device>();
    d->config = Config::camera("camera");
    d->state.reset(d->config);
    devices_.push_back(std::move(d));
    std::string why;
    if (!save(why)) problem = why;
    return problem.empty();
  }
  std::stringstream s;
  s << f.rdbuf();
  std::string why;
  std::vector<std::shared_ptr<Device>> loaded;
  // With exceptions off, bad JSON is returned as a discarded value instead of throwing.
  json j = json::parse(s.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("devices") || !j["devices"].is_array()) {
    why = "not a device list";
  } else {
    for (const auto& e : j["devices"]) {
      auto d = std::make_shared<Device>();
      if (!from_json(e, d->config, why)) break;
      // devices_ was cleared above, so find cannot match here; duplicates are caught by the search
      // through loaded.
      if (find(d->config.name) || std::any_of(loaded.begin(), loaded.end(), [&](const auto& x) {
            return x->config.name == d->config.name;
          })) {
        why = "the name " + d->config.name + " twice";
        break;
      }
      if (loaded.size() >= kMaxDevices) {
        why = "more than " + std::to_string(kMaxDevices) + " devices";
        break;
      }
      d->state.reset(d->config);
      loaded.push_back(std::move(d));
    }
  }
  if (why.empty()) {
    devices_ = std::move(loaded);
    return true;
  }
  // Keep the damaged file for its owner and go on with a new machine's camera.
  std::string aside = file_ + ".damaged";
  // The rename result is not checked; the message names the aside path either way.
  std::rename(file_.c_str(), aside.c_str());
  problem = "device configuration " + file_ + " was damaged (" + why + "); kept aside as " + aside;
  auto d = std::make_shared<Device>();
  d->config = Config::camera("camera");
  d->state.reset(d->config);
  devices_.push_back(std::move(d));
  std::string ignored;
  // A failure to save the replacement is not reported; the damage message already in problem is
  // what the caller sees.
  save(ignored);
  return false;
}

// Writes a temporary file and renames it over the real one, so the configuration file is either
// the old text or the new one in full. The loop resumes short writes and retries on EINTR; a close
// error also counts as failure, and on failure the temporary file is unlinked.
bool Tree::save(std::string& why) const {
  json list = json::array();
  for (const auto& d : devices_) list.push_back(to_json(d->config));
  std::string text = "{\n\"devices\": " + list.dump(1) + "\n}\n";
  std::string tmp = file_ + ".tmp";
  // 0600 makes the file readable and writable by its owner only.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), file_.c_str()) == 0) return true;
  why = "cannot save " + file_ + ": " + std::strerror(errno);
  ::unlink(tmp.c_str());
  return false;
}

std::shared_ptr<Device> Tree::find(std::string_view name) const {
  for (const auto& d : devices_)
    if (d->config.name == name) return d;
  return nullptr;
}

// Checks run in order: name, then duplicate, then device count. The position is clamped, so 99
// with two devices inserts at index 2, the end. If saving fails the insert is undone, so memory
// never differs from the file.
uint32_t Tree::add(Config c, size_t position, std::string& why) {
  if (!valid_name(c.name)) {
    why = "\"" + c.name + "\" is no device name (1 to 64 letters, digits, '_', '-', '.')";
    return err::kInvalidName;
  }
  if (find(c.name)) {
    why = "a device named " + c.name + " exists";
    return err::kAlreadyExists;
  }
  if (devices_.size() >= kMaxDevices) {
    why = "the machine has " + std::to_string(kMaxDevices) + " devices, the most it takes";
    return err::kTooManyDevices;
  }
  auto d = std::make_shared<Device>();
  d->config = std::move(c);
  d->state.reset(d->config);
  auto at = devices_.begin() + static_cast<std::ptrdiff_t>(std::min(position, devices_.size()));
  at = devices_.insert(at, d);
  if (!save(why)) {
    devices_.erase(at);
    return err::kWriteFault;
  }
  return 0;
}

// On a failed save the device goes back at its old index. The generation is bumped only after a
// successful save, so open handles stay usable when removal fails.
uint32_t Tree::remove(std::string_view name, std::string& why) {
  auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d->config.name == name; });
  if (it == devices_.end()) {
    why = "no device named " + std::string(name);
    return err::kFileNotFound;
  }
  auto d = *it;
  size_t at = static_cast<size_t>(it - devices_.begin());
  devices_.erase(it);
  if (!save(why)) {
    devices_.insert(devices_.begin() + static_cast<std::ptrdiff_t>(at), d);
    return err::kWriteFault;
  }
  ++d->generation;  // open handles see a removed device
  return 0;
}

uint32_t Tree::plug(std::string_view name, bool present, std::string& why) {
  auto d = find(name);
  if (!d) {
    why = "no device named " + std::string(name);
    return err::kFileNotFound;
  }
  // Asking for the current state returns 0 without saving or touching the generation, so handles
  // survive a plug of a device that is already plugged in.
  if (d->config.present == present) return 0;
  d->config.present = present;
  if (!save(why)) {
    d->config.present = !present;
    return err::kWriteFault;
  }
  ++d->generation;
  // Unplugging keeps the state; only plugging back in resets it from the config, which the handle
  // test sees as record 7 reading 7 again.
  if (present) d->state.reset(d->config);  // powered up afresh
  return 0;
}

uint32_t Tree::set(std::string_view name, std::string_view key, std::span<const std::string> values,
                   std::string& why) {
  auto d = find(name);
  if (!d) {
    why = "no device named " + std::string(name);
    return err::kFileNotFound;
  }
  // The copy restores the config when the save fails. A setting refused by apply_setting returns
  // without using it.
  Config before = d->config;
  why = apply_setting(d->config, key, values);
  if (!why.empty()) return err::kInvalidParameter;
  if (!save(why)) {
    d->config = std::move(before);
    return err::kWriteFault;
  }
  // The power-on value is also what the camera uses from now on.
  if (rtl::iequals(key, "powerline")) d->state.powerline = static_cast<int32_t>(d->config.powerline);
  return 0;
}

// A missing name and a device without a driver both return kFileNotFound; only an unplugged device
// returns kDeviceNotConnected. The handle records the current generation, so a later unplug or
// removal ends it.
uint32_t Tree::open(std::string_view name, uint32_t pid, std::shared_ptr<Handle>& out) {
  auto d = find(name);
  if (!d) return err::kFileNotFound;
  if (!d->config.present) return err::kDeviceNotConnected;
  if (!d->config.driver) return err::kFileNotFound;  // no driver offers an interface
  out = std::make_shared<Handle>(d, d->generation, pid);
  ++d->open_handles;
  LogEntry e;
  e.kind = LogEntry::Kind::Open;
  e.pid = pid;
  append(*d, std::move(e));
  return 0;
}

ControlResult Tree::control(Handle& h, uint32_t code, std::span<const uint8_t> input,
                            std::span<const uint8_t> data) {
  auto d = h.device();
  // A dead handle gets kDeviceNotConnected and nothing is logged for it. Every request that
  // reaches the driver is logged, failing ones included, with its input, data and reply.
  if (!d) return {err::kDeviceNotConnected, 0, {}};
  ControlResult r = camera_control(d->config, d->state, snapshot_path(), code, input, data);
  LogEntry e;
  e.kind = LogEntry::Kind::Control;
  e.pid = h.pid();
  e.code = code;
  e.status = r.status;
  e.returned = r.returned;
  e.input.assign(input.begin(), input.end());
  e.data.assign(data.begin(), data.end());
  e.reply = r.output;
  append(*d, std::move(e));
  return r;
}

}  // namespace devices
