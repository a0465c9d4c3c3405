// Reference counting for the platform's own COM classes: every object counts
// itself in ole32's live-object count while it exists.
#pragma once
#include <atomic>
#include <new>

#include "deskext.h"
#include "objbase.h"

namespace com {

class Counted {
 public:
  Counted() { CoObjectCreated(); }
  virtual ~Counted() { CoObjectDestroyed(); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 protected:
  ULONG add_ref() { return ++refs_; }
  ULONG release() {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

#define COM_COUNTED_IUNKNOWN                                         \
  STDMETHODIMP_(ULONG) AddRef() override { return add_ref(); }       \
  STDMETHODIMP_(ULONG) Release() override { return release(); }

// Hands out `obj` as `riid` through its QueryInterface and drops the
// creation reference, so a failed query frees it.
template <class T>
HRESULT hand_out(T* obj, REFIID riid, void** ppv) {
  HRESULT hr = obj->QueryInterface(riid, ppv);
  obj->Release();
  return hr;
}

// The class object of a dll's one creatable class.
template <class Make>
class Factory : public IClassFactory {
 public:
  explicit Factory(Make make) : make_(make) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Static for the life of the process.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return make_(riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  Make make_;
};

}  // namespace com
