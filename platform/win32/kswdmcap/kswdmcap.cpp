// The capture device's video proc-amp settings page. It shows the power-line
// frequency of the device it is given (through IAMVideoProcAmp) as three
// choices and writes a new choice back to the device on Apply.
#define NOMINMAX
#include <cstring>

#include "windows.h"
#include "comobj.h"
#include "ksmedia.h"
#include "ocidl.h"
#include "strmif.h"
#include "uuids.h"

namespace {

// Page size reported to the frame through GetPageInfo.
constexpr int kWidth = 240;
constexpr int kHeight = 110;
constexpr UINT kLabelId = 1000;
constexpr UINT kFirstChoiceId = 1001;  // + power-line code: Disabled, 50 Hz, 60 Hz
// The one proc-amp property this page reads with Get and writes with Set.
constexpr long kPowerLine = KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY;
// Indexed by power-line code 0 to 2, which is also each radio button's offset from kFirstChoiceId.
const char* const kChoices[] = {"Disabled", "50 Hz", "60 Hz"};
// An empty child dialog in the shell's dialog font; the page places its
// controls in pixels. Kept in static storage: the template reader looks a
// long way past its start.
constexpr DWORD kStyle = WS_CHILD | DS_CONTROL | DS_SETFONT;
const WORD kTemplate[26] = {LOWORD(kStyle), HIWORD(kStyle), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8,
                            'M', 'S', ' ', 'S', 'h', 'e', 'l', 'l', ' ', 'D', 'l', 'g', 0};

// Returns a task-memory copy of a plain ASCII string, widening each byte to one OLECHAR and
// copying the terminator; null when the allocation fails. The caller owns the result.
LPOLESTR task_string(const char* s) {
  size_t n = std::strlen(s) + 1;
  auto* w = static_cast<LPOLESTR>(CoTaskMemAlloc(n * sizeof(OLECHAR)));
  if (w)
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<unsigned char>(s[i]);
  return w;
}

// Keeps the device pointer, the radio-button window, and two codes: value_, the last value known
// to be on the device, and pending_, the radio choice. dirty_ is true exactly when they differ.
class ProcAmpPage : public IPropertyPage, com::Counted {
 public:
  // The window goes first because page_proc reaches this object through the pointer stored in it.
  ~ProcAmpPage() override {
    if (hwnd_) DestroyWindow(hwnd_);
    drop_objects();
    if (site_) site_->Release();
  }
  COM_COUNTED_IUNKNOWN

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IPropertyPage)) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }

  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    // AddRef before Release, so handing in the site already held does not free it.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }

  // The first object that is a video proc-amp is the one shown.
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
    // A count of zero with a null array is a plain detach.
    if (count && !objects) return E_POINTER;
    drop_objects();
    // Stops at the first object that answers IAMVideoProcAmp; null entries are skipped, and a
    // failed query leaves amp_ null for the next try.
    for (ULONG i = 0; i < count && !amp_; ++i)
      if (objects[i] &&
          FAILED(objects[i]->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amp_))))
        amp_ = nullptr;
    // With no objects the page is left empty, which is not an error.
    if (!count) return S_OK;
    if (!amp_) return E_NOINTERFACE;
    long v = 0, flags = 0;
    // The value is shown only when the read succeeds and falls in the three choices; otherwise the
    // radios are disabled and nothing is checked.
    known_ = SUCCEEDED(amp_->Get(kPowerLine, &v, &flags)) && v >= 0 && v <= 2;
    value_ = pending_ = known_ ? v : 0;
    dirty_ = false;
    return S_OK;
  }

  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    if (!rect) return E_POINTER;
    // One window per activation; Deactivate must come first.
    if (hwnd_) return E_UNEXPECTED;
    hwnd_ = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(kTemplate), parent, page_proc,
                                       reinterpret_cast<LPARAM>(this));
    if (!hwnd_) return E_FAIL;
    // The dialog holds the font given by its template; children made with CreateWindowExA do not
    // get it unless it is sent to them.
    auto font = static_cast<WPARAM>(SendMessageA(hwnd_, WM_GETFONT, 0, 0));
    auto child = [&](const char* cls, const char* text, DWORD s, int x, int y, int w, int h, UINT id) {
      HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | s, x, y, w, h, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
      if (c && font) SendMessageA(c, WM_SETFONT, font, FALSE);
      return c;
    };
    child("Static", known_ ? "Power line frequency:" : "Power line frequency: not available", 0, 8, 8, 220, 16,
          kLabelId);
    for (int c = 0; c < 3; ++c) {
      // WS_GROUP on the first button starts the group, so the three auto radio buttons clear one
      // another and one tab stop reaches them.
      DWORD s = BS_AUTORADIOBUTTON | (c == 0 ? WS_GROUP | WS_TABSTOP : 0) | (known_ ? 0 : WS_DISABLED);
      child("Button", kChoices[c], s, 16, 30 + 24 * c, 120, 20, kFirstChoiceId + static_cast<UINT>(c));
    }
    // pending_ is 0 to 2 here, so the id is 1001, 1002 or 1003.
    if (known_) CheckDlgButton(hwnd_, static_cast<int>(kFirstChoiceId + pending_), BST_CHECKED);
    // hwnd_ is set by now, so Move does not return E_UNEXPECTED.
    Move(rect);
    return S_OK;
  }

  STDMETHODIMP Deactivate() override {
    if (!hwnd_) return E_UNEXPECTED;
    // hwnd_ is cleared before the window is destroyed, so calls made during destruction find the
    // page inactive.
    HWND h = hwnd_;
    hwnd_ = nullptr;
    DestroyWindow(h);
    return S_OK;
  }

  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    info->cb = sizeof *info;
    // The title is task memory the caller frees; on allocation failure the result is E_OUTOFMEMORY
    // with a null title.
    info->pszTitle = task_string("Video Proc Amp");
    info->size.cx = kWidth;
    info->size.cy = kHeight;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return info->pszTitle ? S_OK : E_OUTOFMEMORY;
  }

  STDMETHODIMP Show(UINT cmd) override {
    if (!hwnd_) return E_UNEXPECTED;
    ShowWindow(hwnd_, static_cast<int>(cmd));
    return S_OK;
  }

  STDMETHODIMP Move(LPCRECT r) override {
    if (!r) return E_POINTER;
    if (!hwnd_) return E_UNEXPECTED;
    MoveWindow(hwnd_, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
    return S_OK;
  }

  STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }

  // The device keeps the old value and the page stays dirty when it refuses.
  STDMETHODIMP Apply() override {
    // Nothing to write when the choice matches the device.
    if (!dirty_) return S_OK;
    if (!amp_) return E_UNEXPECTED;
    // Writes the choice as a manual setting; on failure value_, pending_ and dirty_ are left as
    // they were.
    HRESULT hr = amp_->Set(kPowerLine, pending_, VideoProcAmp_Flags_Manual);
    if (FAILED(hr)) return hr;
    value_ = pending_;
    dirty_ = false;
    if (site_) site_->OnStatusChange(PROPPAGESTATUS_CLEAN);
    return S_OK;
  }

  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  static INT_PTR CALLBACK page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
      // lp is the page pointer passed to CreateDialogIndirectParamA; messages that come before
      // this one find no pointer, hence the null check below.
      SetWindowLongA(hwnd, DWL_USER, static_cast<LONG>(lp));
      return FALSE;
    }
    auto* self = reinterpret_cast<ProcAmpPage*>(GetWindowLongA(hwnd, DWL_USER));
    if (msg == WM_COMMAND && self && HIWORD(wp) == BN_CLICKED) {
      UINT id = LOWORD(wp);
      // Only clicks on the three radio ids, 1001 to 1003, become choices.
      if (id >= kFirstChoiceId && id < kFirstChoiceId + 3) {
        self->choose(static_cast<long>(id - kFirstChoiceId));
        return TRUE;
      }
    }
    return FALSE;
  }

  void choose(long code) {
    pending_ = code;
    bool was = dirty_;
    // Dirty is measured against the device value, so choosing back the original clears it. With
    // value_ 1: choosing 2 sends DIRTY, choosing 1 again sends CLEAN.
    dirty_ = pending_ != value_;
    // The site hears only changes of state, not every click.
    if (site_ && dirty_ != was) site_->OnStatusChange(dirty_ ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
  }

  void drop_objects() {
    if (amp_) amp_->Release();
    amp_ = nullptr;
    known_ = false;
  }

  IPropertyPageSite* site_ = nullptr;
  IAMVideoProcAmp* amp_ = nullptr;
  HWND hwnd_ = nullptr;
  bool known_ = false;
  bool dirty_ = false;
  long value_ = 0;
  long pending_ = 0;
};

// hand_out drops the creation reference, so a failed query frees the new page.
HRESULT make_page(REFIID riid, void** ppv) { return com::hand_out(new ProcAmpPage, riid, ppv); }
// One static factory for the process; its AddRef and Release do not count.
com::Factory<decltype(&make_page)> g_factory(&make_page);

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // This server creates only the proc-amp page class.
  if (!IsEqualGUID(clsid, CLSID_VideoProcAmpPropertyPage)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}
