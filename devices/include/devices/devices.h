// The machine's USB device tree and the camera driver stand-in.
//
// A Tree holds the present and absent devices in their enumeration order.
// Each device has a configuration (persisted, changed by `desk device set`)
// and, when the camera driver serves it, the driver's run-time state: the
// private property records, the extension unit's chip register file, the
// proc-amp power-line value, still capture, and the log of every request the
// driver received. Nothing here knows about sockets; deskd wraps it.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/ks.h"

namespace devices {

// Which requests a `reject` or `fail` entry matches: a property set (with an
// id or any id), every request, or the unit's register traffic at one address.
struct Selector {
  enum class Kind { All, Camera, Unit, ProcAmp, Register } kind = Kind::All;
  std::optional<uint32_t> id;  // Camera, Unit, ProcAmp
  uint16_t address = 0;        // Register
  static std::optional<Selector> parse(std::string_view text, std::string& error);
  std::string text() const;
  bool operator==(const Selector&) const = default;
};

// The client-side COM interfaces of the proxy filter that a device may lack.
inline constexpr std::array<std::string_view, 7> kInterfaceNames = {
    "IBaseFilter",     "IKsObject",       "IKsControl",           "IKsPropertySet",
    "IKsTopologyInfo", "IAMVideoProcAmp", "ISpecifyPropertyPages"};

struct Config {
  std::string name;  // the device's key for tools: letters, digits, '_', '-', '.'
  bool present = true;
  bool driver = true;  // served by the camera driver stand-in
  bool video = true;   // has an entry in the video input category
  std::string friendly_name;
  std::string clsid;   // the category entry's filter class, as text
  std::vector<std::string> hardware_ids;
  std::vector<Guid> nodes;  // topology node types in index order
  std::vector<Guid> pages;  // property page classes
  std::vector<std::string> missing;  // interfaces the filter does not offer
  bool bag_unreadable = false;  // the category entry's property bag cannot be read
  bool bind_fails = false;      // its moniker cannot be bound to an object
  uint8_t chip_id = 0xB0;       // what register 0xFF50 answers
  std::vector<Selector> reject;  // answered "not found" (the id is not supported)
  std::vector<Selector> fail;    // answered "failed" (the transfer fails)
  bool still_stuck = false;   // still capture never clears word 7
  uint32_t still_polls = 0;   // gets that still report word 7 = 1 after a capture
  uint32_t format = 0;        // raw frame format code written to byte 0
  uint32_t width = 640, height = 480;  // multiples of 8, at most 2040
  uint32_t raw_short = 0;     // bytes missing from the end of the raw file
  bool scene = false;         // the frame shows fine detail and noise, as a camera's does
  uint32_t powerline = 1;     // proc-amp power-line code at power-on: 0, 1, 2

  static Config camera(std::string name);  // the KarstCam camera
  static Config usb(std::string name);     // a plain USB device: hardware ids only
};

// The keys of `desk device set`, in display order.
struct SettingInfo {
  std::string_view key;
  bool list;  // takes any number of values
  std::string_view help;
};
std::span<const SettingInfo> setting_keys();
// Applies KEY VALUE... to `c`; returns an empty string, or why not (and leaves
// `c` unchanged).
std::string apply_setting(Config& c, std::string_view key, std::span<const std::string> values);
// Every key with its value as text, in setting_keys() order.
std::vector<std::pair<std::string, std::string>> describe(const Config& c);
bool valid_name(std::string_view name);

// One request the driver received.
struct LogEntry {
  enum class Kind : uint32_t { Open = 0, Close = 1, Control = 2 };
  uint64_t seq = 0;
  uint32_t pid = 0;
  Kind kind = Kind::Control;
  uint32_t code = 0;               // the device control code
  uint32_t status = 0;             // Win32 error code answered, 0 success
  uint32_t returned = 0;
  std::vector<uint8_t> input;      // the request (KSPROPERTY, KSP_NODE, ...)
  std::vector<uint8_t> data;       // the caller's data buffer as it arrived
  std::vector<uint8_t> reply;      // what the driver put into it
};

struct Record {
  std::array<uint32_t, 8> words{};
  bool operator==(const Record&) const = default;
};

// The driver's run-time state of one camera; reset at power-on (plug).
struct CameraState {
  std::map<uint32_t, Record> records;
  std::vector<uint8_t> regs = std::vector<uint8_t>(65536);
  uint16_t address = 0;  // the unit's current register address
  int32_t powerline = 1;
  uint32_t powerline_flags = kProcAmpFlagsManual;
  uint32_t still_polls_left = 0;
  uint64_t captures = 0;  // raw frames written
  // The last frame made, kept for the next capture of the same format and
  // size: making one costs far more than the program's own work on it.
  struct Frame {
    uint32_t format = 0, width = 0, height = 0;
    bool scene = false;
    std::vector<uint8_t> bytes;
  } frame;

  void reset(const Config& c);
  uint8_t read_reg(const Config& c, uint16_t a) const { return a == kRegChipId ? c.chip_id : regs[a]; }
};

struct Device {
  Config config;
  CameraState state;
  std::deque<LogEntry> log;
  uint64_t next_seq = 1;
  uint64_t dropped = 0;  // entries that fell off the front of the log
  uint64_t generation = 0;  // changes on every plug and unplug: old handles die
  uint32_t open_handles = 0;
};

inline constexpr size_t kMaxLog = 20000;
inline constexpr size_t kMaxDevices = 1024;

class Tree;

// An open device: what a client's handle refers to. Closing it (destroying
// the last reference) is a request the driver logs.
class Handle {
 public:
  Handle(std::weak_ptr<Device> d, uint64_t generation, uint32_t pid);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  std::shared_ptr<Device> device() const;  // null once removed, unplugged or replugged
  uint32_t pid() const { return pid_; }

 private:
  std::weak_ptr<Device> dev_;
  uint64_t generation_;
  uint32_t pid_;
};

struct ControlResult {
  uint32_t status = 0;
  uint32_t returned = 0;
  std::vector<uint8_t> output;  // `returned` bytes for the caller's data buffer
};

class Tree {
 public:
  // `config_file` keeps the configuration; `windows_dir` is the host path of
  // the machine's Windows folder, where still capture writes its frame.
  Tree(std::string config_file, std::string windows_dir);

  // Reads the configuration file; a missing file gives the new machine's
  // single camera and is written. A damaged one is kept aside and reported.
  bool load(std::string& problem);

  const std::vector<std::shared_ptr<Device>>& list() const { return devices_; }
  std::shared_ptr<Device> find(std::string_view name) const;

  // Changes; each is saved at once. 0 or a Win32 error code; `why` explains.
  uint32_t add(Config c, size_t position, std::string& why);
  uint32_t remove(std::string_view name, std::string& why);
  uint32_t plug(std::string_view name, bool present, std::string& why);
  uint32_t set(std::string_view name, std::string_view key, std::span<const std::string> values,
               std::string& why);

  // Opens a present device for `pid`.
  uint32_t open(std::string_view name, uint32_t pid, std::shared_ptr<Handle>& out);
  // A device control on an open handle; the driver logs it whatever happens.
  ControlResult control(Handle& h, uint32_t code, std::span<const uint8_t> input,
                        std::span<const uint8_t> data);

  const std::string& windows_dir() const { return windows_dir_; }
  std::string snapshot_path() const { return windows_dir_ + "/KrSnap.pre"; }

 private:
  bool save(std::string& why) const;

  std::string file_, windows_dir_;
  std::vector<std::shared_ptr<Device>> devices_;
};

// ---- the driver itself, usable without a tree ---------------------------

// Handles one device control for a camera; appends nothing to the log.
ControlResult camera_control(const Config& c, CameraState& s, const std::string& snapshot_path,
                             uint32_t code, std::span<const uint8_t> input,
                             std::span<const uint8_t> data);

// The raw still frame for a configuration: header and pixel data, before the
// `raw_short` cut.
std::vector<uint8_t> raw_frame(const Config& c);
// Width and height as a reader of the raw file computes them from bytes 1, 2.
std::pair<uint32_t, uint32_t> raw_size(uint8_t byte1, uint8_t byte2);

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// The generated test picture: colour bars over the top three quarters, a grey
// ramp from black to white below.
Rgb test_pattern(uint32_t x, uint32_t y, uint32_t w, uint32_t h);

}  // namespace devices
