// The system device enumerator: the video input category is the machine's
// devices that have a category entry, in the machine's order. Each entry's
// moniker gives a property bag (FriendlyName, CLSID, DevicePath) and binds to
// the filter class named by its CLSID, which loads itself from that bag.
#define NOMINMAX
#include <string>
#include <vector>

#include "windows.h"
#include "comobj.h"
#include "nt.h"
#include "strmif.h"
#include "uuids.h"

namespace {

// These are bits in a device's faults mask: the first makes PropertyBag::Read fail, and the second
// makes BindToObject fail.
constexpr uint32_t kBagUnreadable = 1, kBindFails = 2;

// An empty string still gives a zero-length BSTR. A null result means the allocation failed, and
// the caller owns any BSTR returned.
BSTR to_bstr(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n > 0 ? n : 0));
  if (b && n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), b, n);
  return b;
}

// Compares a wide string with an ASCII name exactly, character by character and case-sensitively;
// both strings must end at the same point.
bool same_name(LPCOLESTR a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (*a != static_cast<unsigned char>(*b)) return false;
  return *a == 0 && *b == 0;
}

// A read-only view of one device's description, handed to a filter's Load and through
// BindToStorage.
class PropertyBag : public IPropertyBag, com::Counted {
 public:
  explicit PropertyBag(proto::DeviceInfo d) : d_(std::move(d)) {}
  COM_COUNTED_IUNKNOWN
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IPropertyBag)) {
      *ppv = static_cast<IPropertyBag*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override {
    if (!name || !v) return E_POINTER;
    if (d_.faults & kBagUnreadable) return E_FAIL;
    const std::string* text = nullptr;
    if (same_name(name, "FriendlyName")) text = &d_.friendly_name;
    else if (same_name(name, "CLSID")) text = &d_.clsid;
    else if (same_name(name, "DevicePath")) text = &d_.name;
    if (!text) return E_INVALIDARG;
    // Only an empty VARIANT or one that already expects a BSTR is filled in. The caller owns the
    // new BSTR.
    if (v->vt != VT_EMPTY && v->vt != VT_BSTR) return E_INVALIDARG;
    BSTR b = to_bstr(*text);
    if (!b) return E_OUTOFMEMORY;
    v->vt = VT_BSTR;
    v->bstrVal = b;
    return S_OK;
  }
  STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

 private:
  proto::DeviceInfo d_;
};

class DeviceMoniker : public IMoniker, com::Counted {
 public:
  explicit DeviceMoniker(proto::DeviceInfo d) : d_(std::move(d)) {}
  COM_COUNTED_IUNKNOWN
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IMoniker derives from IPersistStream and IPersist, so the one IMoniker pointer answers for
    // all three interfaces.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IPersist) ||
        IsEqualGUID(riid, IID_IPersistStream) || IsEqualGUID(riid, IID_IMoniker)) {
      *ppv = static_cast<IMoniker*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // None of the persistence methods work, so these monikers cannot be saved or reloaded.
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

  STDMETHODIMP BindToObject(IBindCtx*, IMoniker* left, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only a moniker that stands alone is bound; a left-hand moniker is refused.
    if (left) return E_INVALIDARG;
    if (d_.faults & kBindFails) return E_FAIL;
    CLSID clsid;
    BSTR text = to_bstr(d_.clsid);
    HRESULT hr = text ? CLSIDFromString(text, &clsid) : E_OUTOFMEMORY;
    SysFreeString(text);
    // Any CLSID string that cannot be parsed, or a failed conversion, is reported as a class that
    // is not registered.
    if (FAILED(hr)) return REGDB_E_CLASSNOTREG;
    IPersistPropertyBag* persist = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistPropertyBag,
                          reinterpret_cast<void**>(&persist));
    if (FAILED(hr)) return hr;
    auto* bag = new PropertyBag(d_);
    hr = persist->Load(bag, nullptr);
    // The bag is released right after Load, so a filter that needs it later must keep its own
    // reference.
    bag->Release();
    // The interface asked for is obtained only after Load succeeds, so the caller never sees a
    // filter that has not been loaded.
    if (SUCCEEDED(hr)) hr = persist->QueryInterface(riid, ppv);
    persist->Release();
    return hr;
  }
  STDMETHODIMP BindToStorage(IBindCtx*, IMoniker* left, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (left) return E_INVALIDARG;
    return com::hand_out(new PropertyBag(d_), riid, ppv);
  }
  STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** out) override {
    if (out) {
      *out = this;
      AddRef();
    }
    // Reduce always returns this same moniker.
    return MK_S_REDUCED_TO_SELF;
  }
  STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP Enum(BOOL, IEnumMoniker** e) override {
    // A null enumerator with S_OK means this moniker has no sub-monikers.
    if (e) *e = nullptr;
    return S_OK;
  }
  // Equality is by object identity, so two monikers for the same device compare unequal, although
  // Hash gives them the same value.
  STDMETHODIMP IsEqual(IMoniker* other) override { return other == this ? S_OK : S_FALSE; }
  STDMETHODIMP Hash(DWORD* h) override {
    if (!h) return E_POINTER;
    DWORD x = 2166136261u;
    // The hash is built from the device name byte by byte, so equal names always give equal
    // hashes.
    for (char c : d_.name) x = (x ^ static_cast<unsigned char>(c)) * 16777619u;
    *h = x;
    return S_OK;
  }
  STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
  STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
  STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* out) override {
    if (!out) return E_POINTER;
    std::string s = "@device:pnp:" + d_.name;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (!*out) return E_OUTOFMEMORY;
    // Each byte is widened to one OLECHAR, terminator included. The caller frees the string with
    // CoTaskMemFree.
    for (size_t i = 0; i <= s.size(); ++i) (*out)[i] = static_cast<unsigned char>(s.c_str()[i]);
    return S_OK;
  }
  STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP IsSystemMoniker(DWORD* m) override {
    if (m) *m = 0;
    return S_FALSE;
  }

  static constexpr HRESULT MK_S_REDUCED_TO_SELF = 0x000401E2;

 private:
  proto::DeviceInfo d_;
};

// Holds its own copy of the device list and a cursor, at_, into it. Reset, Skip and Clone work
// only on that copy.
class MonikerEnum : public IEnumMoniker, com::Counted {
 public:
  explicit MonikerEnum(std::vector<proto::DeviceInfo> d, size_t at = 0) : d_(std::move(d)), at_(at) {}
  COM_COUNTED_IUNKNOWN
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IEnumMoniker)) {
      *ppv = static_cast<IEnumMoniker*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP Next(ULONG n, IMoniker** out, ULONG* fetched) override {
    // fetched may be null only when at most one moniker is asked for.
    if (!out || (n > 1 && !fetched)) return E_POINTER;
    ULONG got = 0;
    while (got < n && at_ < d_.size()) out[got++] = new DeviceMoniker(d_[at_++]);
    if (fetched) *fetched = got;
    return got == n ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG n) override {
    size_t left = d_.size() - at_;
    // Skip stops at the end of the list and returns S_FALSE when fewer than n entries were left.
    at_ += n < left ? n : left;
    return n <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    at_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumMoniker** out) override {
    if (!out) return E_POINTER;
    *out = new MonikerEnum(d_, at_);
    return S_OK;
  }

 private:
  std::vector<proto::DeviceInfo> d_;
  size_t at_;
};

class DevEnum : public ICreateDevEnum, com::Counted {
 public:
  COM_COUNTED_IUNKNOWN
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ICreateDevEnum)) {
      *ppv = static_cast<ICreateDevEnum*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The machine knows one category: video input. Any other is empty.
    if (!IsEqualGUID(category, CLSID_VideoInputDeviceCategory)) return S_FALSE;
    proto::device_list_rep rep;
    // A failed request to the server is turned into an HRESULT from the last Win32 error.
    if (!nt::call<proto::Req::device_list>({3}, rep)) return HRESULT_FROM_WIN32(nt::last_error());
    std::vector<proto::DeviceInfo> video;
    for (auto& d : rep.devices)
      if (d.video) video.push_back(std::move(d));
    // No video devices gives S_FALSE with a null enumerator rather than an empty one.
    if (video.empty()) return S_FALSE;
    *out = new MonikerEnum(std::move(video));
    return S_OK;
  }
};

// Each request to the class factory creates a new enumerator object.
HRESULT make_devenum(REFIID riid, void** ppv) { return com::hand_out(new DevEnum, riid, ppv); }
com::Factory<decltype(&make_devenum)> g_factory(&make_devenum);

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Only the system device enumerator class is served here; the factory answers the requested
  // interface.
  if (!IsEqualGUID(clsid, CLSID_SystemDeviceEnum)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}
