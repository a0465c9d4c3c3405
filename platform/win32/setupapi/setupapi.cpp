// Device setup: a list is a snapshot of the machine's devices taken when it is
// made; the hardware-id property reads as a list of strings.
#define NOMINMAX
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nt.h"
#include "setupapi.h"

namespace {

// Set when a list is made and cleared just before it is freed; list_of checks it on every call.
constexpr DWORD kMagic = 0x53444931;  // marks a live list
constexpr DWORD kErrorCallNotImplemented = 120;
constexpr DWORD kErrorInvalidUserBuffer = 1784;
constexpr DWORD kRegMultiSz = 7;

// One entry per device, in the order the reply gave them; entry i is the device with DevInst i+1.
struct DeviceList {
  DWORD magic = kMagic;
  std::vector<std::vector<std::string>> hardware_ids;
};

// Returns null and sets ERROR_INVALID_HANDLE for a null handle, INVALID_HANDLE_VALUE or a wrong
// magic.
DeviceList* list_of(HDEVINFO h) {
  auto* l = static_cast<DeviceList*>(h);
  if (!l || h == INVALID_HANDLE_VALUE || l->magic != kMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return l;
}

}  // namespace

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* cls, PCWSTR enumerator, HWND, DWORD flags) {
  // Only the all-classes list is kept by the machine's device tree.
  if (cls || enumerator || !(flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  proto::device_list_rep rep;
  // The request word carries 1 when DIGCF_PRESENT is asked and carries 2 in every case.
  if (!nt::call<proto::Req::device_list>({(flags & DIGCF_PRESENT ? 1u : 0u) | 2u}, rep)) return INVALID_HANDLE_VALUE;
  auto l = std::make_unique<DeviceList>();
  for (auto& d : rep.devices) l->hardware_ids.push_back(std::move(d.hardware_ids));
  // The caller owns the list through the handle until SetupDiDestroyDeviceInfoList deletes it.
  return l.release();
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA data) {
  DeviceList* l = list_of(h);
  if (!l) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(kErrorInvalidUserBuffer);
    return FALSE;
  }
  if (index >= l->hardware_ids.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  std::memset(&data->ClassGuid, 0, sizeof data->ClassGuid);
  // DevInst is the index plus one, so 0 never names a device; the property read subtracts one to
  // find the entry.
  data->DevInst = index + 1;
  data->Reserved = 0;
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO h, PSP_DEVINFO_DATA data, DWORD prop, PDWORD type, PBYTE buf,
                                              DWORD size, PDWORD required) {
  DeviceList* l = list_of(h);
  if (!l) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->DevInst == 0 ||
      data->DevInst > l->hardware_ids.size() || (size && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto& ids = l->hardware_ids[data->DevInst - 1];
  if (prop != SPDRP_HARDWAREID || ids.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::string multi;
  // Each id is followed by a NUL and the whole list by one more: ids {"A","BC"} give "A\0BC\0\0",
  // 6 bytes.
  for (const auto& s : ids) multi.append(s).push_back('\0');
  multi.push_back('\0');
  // Required size and type are filled in before the size check, so a probe with size 0 and a null
  // buffer learns the size it needs.
  if (required) *required = static_cast<DWORD>(multi.size());
  if (type) *type = kRegMultiSz;
  if (size < multi.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buf, multi.data(), multi.size());
  return TRUE;
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION, HDEVINFO h, PSP_DEVINFO_DATA) {
  // After the handle check this always fails with the not-implemented code.
  if (!list_of(h)) return FALSE;
  SetLastError(kErrorCallNotImplemented);
  return FALSE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO h) {
  DeviceList* l = list_of(h);
  if (!l) return FALSE;
  l->magic = 0;
  delete l;
  return TRUE;
}
