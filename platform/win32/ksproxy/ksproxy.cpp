// The kernel-streaming proxy filter: loaded from a device's property bag, it
// opens the device through the session server and turns each interface's
// calls into property requests on that handle.
#define NOMINMAX
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "comobj.h"
#include "ksmedia.h"
#include "ksproxy.h"
#include "nt.h"
#include "ocidl.h"
#include "strmif.h"
#include "vidcap.h"

namespace {

// The 32-bit value the server uses for a handle; upper pointer bits are dropped.
uint32_t handle_value(HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// Accepts only text of exactly 38 characters, each byte widened into a zeroed buffer so
// CLSIDFromString gets a terminated string; any other length, or text it rejects, returns false.
bool parse_guid(const std::string& text, GUID& g) {
  WCHAR w[40] = {};
  if (text.size() != 38) return false;
  for (size_t i = 0; i < text.size(); ++i) w[i] = static_cast<unsigned char>(text[i]);
  return SUCCEEDED(CLSIDFromString(w, &g));
}

// One COM object answers for all these interfaces: Load opens the device and fills the lists that
// gate QueryInterface, and every device call goes through KsSynchronousDeviceControl on that one
// handle.
class ProxyFilter : public IBaseFilter,
                    public IPersistPropertyBag,
                    public IKsObject,
                    public IKsControl,
                    public IKsPropertySet,
                    public IKsTopologyInfo,
                    public IAMVideoProcAmp,
                    public ISpecifyPropertyPages,
                    com::Counted {
 public:
  // The handle is set only by a successful Load, so a filter never loaded closes nothing.
  ~ProxyFilter() override {
    if (handle_) CloseHandle(handle_);
  }
  COM_COUNTED_IUNKNOWN

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* p = nullptr;
    // IUnknown and IPersistPropertyBag are offered at any time; every other interface needs Load
    // to have succeeded and its name absent from missing_, and IPersist and IMediaFilter are gated
    // by the name "IBaseFilter".
    if (IsEqualGUID(riid, IID_IUnknown)) p = static_cast<IBaseFilter*>(this);
    else if (IsEqualGUID(riid, IID_IPersistPropertyBag)) p = static_cast<IPersistPropertyBag*>(this);
    else if (!loaded_) return E_NOINTERFACE;  // the device is not known yet
    else if (IsEqualGUID(riid, IID_IPersist) || IsEqualGUID(riid, IID_IMediaFilter)) p = offer("IBaseFilter", static_cast<IBaseFilter*>(this));
    else if (IsEqualGUID(riid, IID_IBaseFilter)) p = offer("IBaseFilter", static_cast<IBaseFilter*>(this));
    else if (IsEqualGUID(riid, IID_IKsObject)) p = offer("IKsObject", static_cast<IKsObject*>(this));
    else if (IsEqualGUID(riid, IID_IKsControl)) p = offer("IKsControl", static_cast<IKsControl*>(this));
    else if (IsEqualGUID(riid, IID_IKsPropertySet)) p = offer("IKsPropertySet", static_cast<IKsPropertySet*>(this));
    else if (IsEqualGUID(riid, IID_IKsTopologyInfo)) p = offer("IKsTopologyInfo", static_cast<IKsTopologyInfo*>(this));
    else if (IsEqualGUID(riid, IID_IAMVideoProcAmp)) p = offer("IAMVideoProcAmp", static_cast<IAMVideoProcAmp*>(this));
    else if (IsEqualGUID(riid, IID_ISpecifyPropertyPages))
      p = offer("ISpecifyPropertyPages", static_cast<ISpecifyPropertyPages*>(this));
    // An unknown interface and one listed as missing both end here, with *ppv left null.
    if (!p) return E_NOINTERFACE;
    *ppv = p;
    // AddRef counts on the one object, whichever interface pointer was handed out.
    AddRef();
    return S_OK;
  }

  // IPersist, IMediaFilter, IBaseFilter: the filter is never in a graph here.
  STDMETHODIMP GetClassID(CLSID* c) override {
    if (!c) return E_POINTER;
    *c = CLSID_Proxy;
    return S_OK;
  }
  // Stop succeeds and GetState reports stopped, while Pause and Run refuse, so the filter never
  // leaves the stopped state.
  STDMETHODIMP Stop() override { return S_OK; }
  STDMETHODIMP Pause() override { return E_NOTIMPL; }
  STDMETHODIMP Run(REFERENCE_TIME) override { return E_NOTIMPL; }
  STDMETHODIMP GetState(DWORD, FILTER_STATE* s) override {
    if (!s) return E_POINTER;
    *s = State_Stopped;
    return S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
  STDMETHODIMP GetSyncSource(IReferenceClock** c) override {
    if (!c) return E_POINTER;
    *c = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumPins(IEnumPins** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP FindPin(LPCWSTR, IPin** p) override {
    if (p) *p = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof *info);
    // Copies at most 127 characters, each byte widened, into achName; the memset leaves the
    // terminator and a null graph pointer.
    for (size_t i = 0; i < friendly_.size() && i < 127; ++i) info->achName[i] = static_cast<unsigned char>(friendly_[i]);
    return S_OK;
  }
  STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }
  STDMETHODIMP QueryVendorInfo(LPWSTR* v) override {
    if (v) *v = nullptr;
    return E_NOTIMPL;
  }

  // IPersistPropertyBag: the bag names the device to open.
  STDMETHODIMP InitNew() override { return E_NOTIMPL; }
  STDMETHODIMP Load(IPropertyBag* bag, IErrorLog*) override {
    if (!bag) return E_POINTER;
    // A second Load is refused, so the handle and lists are set once for the object's life.
    if (loaded_) return E_UNEXPECTED;
    VARIANT v;
    VariantInit(&v);
    static const OLECHAR kPath[] = {'D', 'e', 'v', 'i', 'c', 'e', 'P', 'a', 't', 'h', 0};
    HRESULT hr = bag->Read(kPath, &v, nullptr);
    if (FAILED(hr)) return hr;
    std::string name;
    // Only a BSTR value is read, each character cut to its low byte; any other type leaves the
    // name empty, and it is still sent to the server.
    for (UINT i = 0; v.vt == VT_BSTR && i < SysStringLen(v.bstrVal); ++i) name += static_cast<char>(v.bstrVal[i]);
    VariantClear(&v);
    proto::device_open_rep rep;
    // A failed open leaves loaded_ false, so only IUnknown and IPersistPropertyBag stay reachable;
    // the last error comes back as an HRESULT.
    if (!nt::call<proto::Req::device_open>({name}, rep)) return HRESULT_FROM_WIN32(nt::last_error());
    handle_ = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(rep.handle));
    // The reply fills three text lists: interface names to withhold, node types and property
    // pages, the last two parsed as GUIDs only when asked for.
    missing_ = rep.info.missing;
    nodes_ = rep.info.nodes;
    pages_ = rep.info.pages;
    friendly_ = rep.info.friendly_name;
    loaded_ = true;
    return S_OK;
  }
  STDMETHODIMP Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

  // IKsObject
  STDMETHODIMP_(HANDLE) KsGetObjectHandle() override { return handle_; }

  // IKsControl
  STDMETHODIMP KsProperty(PKSPROPERTY prop, ULONG len, LPVOID data, ULONG data_len, ULONG* returned) override {
    ULONG got = 0;
    // The caller's property and buffers pass through unchanged; the count is written back even on
    // failure, where it is 0.
    HRESULT hr = KsSynchronousDeviceControl(handle_, IOCTL_KS_PROPERTY, prop, len, data, data_len, &got);
    if (returned) *returned = got;
    return hr;
  }
  STDMETHODIMP KsMethod(PKSMETHOD, ULONG, LPVOID, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP KsEvent(PKSEVENT, ULONG, LPVOID, ULONG, ULONG*) override { return E_NOTIMPL; }

  // IKsPropertySet: the request is the KSPROPERTY followed by the instance data.
  STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID inst, DWORD inst_len, LPVOID data, DWORD data_len) override {
    ULONG got = 0;
    // Set drops the returned byte count.
    return property(set, id, KSPROPERTY_TYPE_SET, inst, inst_len, data, data_len, got);
  }
  STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID inst, DWORD inst_len, LPVOID data, DWORD data_len,
                   DWORD* returned) override {
    ULONG got = 0;
    HRESULT hr = property(set, id, KSPROPERTY_TYPE_GET, inst, inst_len, data, data_len, got);
    if (returned) *returned = got;
    return hr;
  }
  STDMETHODIMP QuerySupported(REFGUID, DWORD, DWORD*) override { return E_NOTIMPL; }

  // IKsTopologyInfo: nodes only.
  STDMETHODIMP get_NumCategories(DWORD* n) override { return zero(n); }
  // Category and connection counts are both zero, so every index is out of range.
  STDMETHODIMP get_Category(DWORD, GUID*) override { return E_INVALIDARG; }
  STDMETHODIMP get_NumConnections(DWORD* n) override { return zero(n); }
  STDMETHODIMP get_ConnectionInfo(DWORD, KSTOPOLOGY_CONNECTION*) override { return E_INVALIDARG; }
  STDMETHODIMP get_NodeName(DWORD, WCHAR*, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP get_NumNodes(DWORD* n) override {
    if (!n) return E_POINTER;
    *n = static_cast<DWORD>(nodes_.size());
    return S_OK;
  }
  STDMETHODIMP get_NodeType(DWORD i, GUID* type) override {
    if (!type) return E_POINTER;
    // An index past the node list, or a node whose text does not parse as a GUID, gives
    // E_INVALIDARG.
    if (i >= nodes_.size() || !parse_guid(nodes_[i], *type)) return E_INVALIDARG;
    return S_OK;
  }
  STDMETHODIMP CreateNodeInstance(DWORD, REFIID, void** p) override {
    if (p) *p = nullptr;
    return E_NOTIMPL;
  }

  // IAMVideoProcAmp
  STDMETHODIMP GetRange(long, long*, long*, long*, long*, long*) override { return E_NOTIMPL; }
  STDMETHODIMP Set(long prop, long value, long flags) override {
    // The same structure is both request and reply, so one buffer goes in and comes back.
    KSPROPERTY_VIDEOPROCAMP_S s = {};
    s.Property.Set = PROPSETID_VIDCAP_VIDEOPROCAMP;
    s.Property.Id = static_cast<ULONG>(prop);
    s.Property.Flags = KSPROPERTY_TYPE_SET;
    s.Value = value;
    s.Flags = static_cast<ULONG>(flags);
    ULONG got = 0;
    return KsSynchronousDeviceControl(handle_, IOCTL_KS_PROPERTY, &s, sizeof s, &s, sizeof s, &got);
  }
  STDMETHODIMP Get(long prop, long* value, long* flags) override {
    if (!value || !flags) return E_POINTER;
    KSPROPERTY_VIDEOPROCAMP_S s = {};
    s.Property.Set = PROPSETID_VIDCAP_VIDEOPROCAMP;
    s.Property.Id = static_cast<ULONG>(prop);
    s.Property.Flags = KSPROPERTY_TYPE_GET;
    ULONG got = 0;
    HRESULT hr = KsSynchronousDeviceControl(handle_, IOCTL_KS_PROPERTY, &s, sizeof s, &s, sizeof s, &got);
    // value and flags change only on success; a failure leaves them as the caller had them.
    if (SUCCEEDED(hr)) {
      *value = s.Value;
      *flags = static_cast<long>(s.Flags);
    }
    return hr;
  }

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    // The output is cleared first, so every return leaves a consistent list.
    pages->cElems = 0;
    pages->pElems = nullptr;
    std::vector<GUID> ids;
    for (const auto& t : pages_) {
      GUID g;
      // Entries that do not parse are skipped rather than failing the call.
      if (parse_guid(t, g)) ids.push_back(g);
    }
    if (ids.empty()) return S_OK;
    // The array comes from CoTaskMemAlloc, for the caller to free with CoTaskMemFree; an empty
    // result allocates nothing and still succeeds.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(ids.size() * sizeof(GUID)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    std::memcpy(pages->pElems, ids.data(), ids.size() * sizeof(GUID));
    pages->cElems = static_cast<ULONG>(ids.size());
    return S_OK;
  }

 private:
  template <class I>
  void* offer(const char* name, I* p) {
    // Returns the pointer unless its name is listed in missing_; null makes QueryInterface answer
    // E_NOINTERFACE.
    return std::find(missing_.begin(), missing_.end(), name) == missing_.end() ? static_cast<void*>(p) : nullptr;
  }
  static HRESULT zero(DWORD* n) {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  HRESULT property(REFGUID set, DWORD id, ULONG type, LPVOID inst, DWORD inst_len, LPVOID data, DWORD data_len,
                   ULONG& got) {
    // An instance length without a pointer is refused before anything is sent.
    if (inst_len && !inst) return E_POINTER;
    // The request is the KSPROPERTY header followed by the instance bytes: 8 bytes of instance
    // data give sizeof(KSPROPERTY) + 8.
    std::vector<uint8_t> req(sizeof(KSPROPERTY) + inst_len);
    KSPROPERTY p = {};
    p.Set = set;
    p.Id = id;
    p.Flags = type;
    std::memcpy(req.data(), &p, sizeof p);
    if (inst_len) std::memcpy(req.data() + sizeof p, inst, inst_len);
    return KsSynchronousDeviceControl(handle_, IOCTL_KS_PROPERTY, req.data(), static_cast<ULONG>(req.size()), data,
                                      data_len, &got);
  }

  // loaded_ gates QueryInterface; handle_ is the device opened by Load; missing_, nodes_, pages_
  // and friendly_ are copied from the server's reply.
  bool loaded_ = false;
  HANDLE handle_ = nullptr;
  std::vector<std::string> missing_, nodes_, pages_;
  std::string friendly_;
};

// Each object comes from make_proxy, through the one factory DllGetClassObject hands out.
HRESULT make_proxy(REFIID riid, void** ppv) { return com::hand_out(new ProxyFilter, riid, ppv); }
com::Factory<decltype(&make_proxy)> g_factory(&make_proxy);

}  // namespace

STDAPI KsSynchronousDeviceControl(HANDLE h, ULONG code, PVOID in, ULONG in_len, PVOID out, ULONG out_len,
                                  PULONG returned) {
  // The count is zeroed first, so every failure reports zero bytes.
  if (returned) *returned = 0;
  if (!h || h == INVALID_HANDLE_VALUE) return E_HANDLE;
  // A length with a null buffer is refused; a null buffer with zero length passes.
  if ((in_len && !in) || (out_len && !out)) return E_POINTER;
  proto::device_control_req q;
  q.handle = handle_value(h);
  q.code = code;
  q.input.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + in_len);
  // The output buffer's current bytes are sent too, so the server sees what the caller put there,
  // as the video calls that use one structure for request and reply need.
  q.data.assign(static_cast<const uint8_t*>(out), static_cast<const uint8_t*>(out) + out_len);
  proto::device_control_rep rep;
  uint32_t status = nt::channel().call<proto::Req::device_control>(q, rep);
  if (status != 0) return HRESULT_FROM_WIN32(status);
  // The bytes copied are the least of the count the server claims, the bytes it sent and the room
  // given: 64 claimed, 40 sent and 32 of room copy 32.
  size_t n = std::min<size_t>({rep.returned, rep.data.size(), out_len});
  if (n) std::memcpy(out, rep.data.data(), n);
  if (returned) *returned = static_cast<ULONG>(n);
  return S_OK;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Only CLSID_Proxy is served; any other class fails before the factory is asked.
  if (!IsEqualGUID(clsid, CLSID_Proxy)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}
