// Automation strings (length-prefixed, from task memory) and variants.
#define NOMINMAX
#include <cstdint>
#include <cstring>

#include "objbase.h"

namespace {
// The length in bytes sits in the 4 bytes before the characters.
uint32_t* header(BSTR b) { return reinterpret_cast<uint32_t*>(b) - 1; }
}  // namespace

// Lengths above this limit return null before anything is allocated, which keeps the byte count
// below within 32 bits.
BSTR WINAPI SysAllocStringLen(const OLECHAR* pch, UINT cch) {
  if (cch > 0x3FFFFFF0u) return nullptr;
  // One block holds the 4-byte length, the characters and a terminator. With a 2-byte OLECHAR, cch
  // 3 takes 4 + 4 * 2 = 12 bytes.
  auto* p = static_cast<uint32_t*>(CoTaskMemAlloc(4 + (cch + 1) * sizeof(OLECHAR)));
  if (!p) return nullptr;
  *p = cch * sizeof(OLECHAR);
  BSTR b = reinterpret_cast<BSTR>(p + 1);
  // A null source still gives a string of cch characters, all zero.
  if (pch) std::memcpy(b, pch, cch * sizeof(OLECHAR));
  else std::memset(b, 0, cch * sizeof(OLECHAR));
  b[cch] = 0;
  return b;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  UINT n = 0;
  while (psz[n]) ++n;
  return SysAllocStringLen(psz, n);
}

void WINAPI SysFreeString(BSTR b) {
  // The block starts at the header, not at the characters the caller holds.
  if (b) CoTaskMemFree(header(b));
}

// The header stores bytes, so the count is divided back into characters.
UINT WINAPI SysStringLen(BSTR b) { return b ? *header(b) / sizeof(OLECHAR) : 0; }

void WINAPI VariantInit(VARIANTARG* v) {
  if (v) v->vt = VT_EMPTY;
}

// An owned string or interface is released first. Any other type is only reset to VT_EMPTY.
HRESULT WINAPI VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (v->punkVal) v->punkVal->Release();
      break;
    default: break;
  }
  v->vt = VT_EMPTY;
  return S_OK;
}
