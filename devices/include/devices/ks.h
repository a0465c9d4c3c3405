// Kernel-streaming identifiers and wire layouts that the camera driver stand-in
// speaks. Everything here is fixed by the camera's driver interface: the
// client side builds the same bytes.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace devices {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  std::array<uint8_t, 8> data4{};

  bool operator==(const Guid&) const = default;
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", any letter case; braces required.
  static std::optional<Guid> parse(std::string_view text);
  std::string text() const;  // upper case, with braces
  // The standard 16-byte layout: first three groups little-endian, the last
  // eight bytes in order.
  void store(uint8_t* p) const;
  static Guid load(const uint8_t* p);
};

inline constexpr Guid kCameraPropertySet{0xA7974C56, 0xA77E, 0x4B90,
                                         {0x8C, 0xBF, 0x1C, 0x71, 0xEC, 0x30, 0x20, 0x00}};
inline constexpr Guid kUnitPropertySet{0xA7974C56, 0xA77E, 0x4B90,
                                       {0x8C, 0xBF, 0x1C, 0x71, 0xEC, 0x30, 0x30, 0x00}};
// PROPSETID_VIDCAP_VIDEOPROCAMP, the set behind IAMVideoProcAmp.
inline constexpr Guid kVideoProcAmpSet{0xC6E13360, 0x30AC, 0x11D0,
                                       {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr Guid kNodeDevSpecific{0x941C7AC0, 0xC559, 0x11D0,
                                       {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};
// KSNODETYPE_VIDEO_PROCESSING: an ordinary node that is not the extension unit.
inline constexpr Guid kNodeVideoProcessing{0xDFF229E5, 0xF70F, 0x11D0,
                                           {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// The platform's video proc-amp page (brightness ... power-line frequency).
inline constexpr Guid kVideoProcAmpPage{0x71F96464, 0x78F3, 0x11D0,
                                        {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr std::string_view kProxyClsid = "{17CCA71B-ECD7-11D0-B908-00A0C9223196}";

inline constexpr uint32_t kIoctlKsProperty = 0x002F0003;
inline constexpr uint32_t kTypeGet = 0x1;
inline constexpr uint32_t kTypeSet = 0x2;
inline constexpr uint32_t kTypeTopology = 0x10000000;

inline constexpr size_t kKsPropertySize = 24;  // set, Id, Flags
inline constexpr size_t kKsPNodeSize = 32;     // + NodeId, Reserved
inline constexpr size_t kCameraRequestSize = 56;  // KSPROPERTY + eight words
inline constexpr size_t kUnitRequestSize = 56;    // KSPROPERTY + 28 unused + control word
inline constexpr size_t kUnitWordOffset = 52;
inline constexpr size_t kProcAmpSize = 40;        // KSPROPERTY + Value, Flags, Capabilities, padding to 8

inline constexpr uint32_t kPowerLineFrequency = 13;  // KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY
inline constexpr uint32_t kProcAmpFlagsAuto = 1;
inline constexpr uint32_t kProcAmpFlagsManual = 2;

// Private camera properties and extension-unit controls.
inline constexpr uint32_t kStillCaptureProperty = 8;
inline constexpr std::array<uint32_t, 5> kCameraProperties = {7, 8, 11, 12, 13};
inline constexpr uint32_t kControlAddress = 8;
inline constexpr uint32_t kControlRead = 9;
inline constexpr uint32_t kControlWrite = 10;
inline constexpr uint32_t kControlBurst = 11;

// Chip registers with a meaning to the stand-in.
inline constexpr uint16_t kRegChipId = 0xFF50;
inline constexpr uint16_t kRegBurstMode = 0x9023;  // 2: control 11 writes byte pairs

// Win32 error codes the driver answers with.
namespace err {
inline constexpr uint32_t kInvalidFunction = 1;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kWriteFault = 29;
inline constexpr uint32_t kGenFailure = 31;
inline constexpr uint32_t kNotSupported = 50;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kInsufficientBuffer = 122;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kDeviceNotConnected = 1167;
inline constexpr uint32_t kNotFound = 1168;
inline constexpr uint32_t kSetNotFound = 1170;
inline constexpr uint32_t kTooManyDevices = 1450;  // ERROR_NO_SYSTEM_RESOURCES
}  // namespace err

inline uint32_t get_u32(std::span<const uint8_t> b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;  // the target is little-endian, as the wire is
}
inline void put_u32(std::span<uint8_t> b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace devices
