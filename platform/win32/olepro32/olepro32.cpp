// The property frame: a modal dialog hosting the property pages of a set of
// objects. A tab control carries a tab per page, titled with the page's
// title; the page on show sits in its display area. Below it: OK, Cancel and
// Apply.
#define NOMINMAX
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "commctrl.h"
#include "comobj.h"
#include "olectl.h"

namespace {

// Sizes and spacing in pixels, used for the tab control and the three buttons below it.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// Ids for the controls the frame creates itself; OK and Cancel use IDOK and IDCANCEL.
constexpr UINT kTabId = 0x3020;
constexpr UINT kApplyId = 0x3021;

// Converts to the ANSI code page in two passes. The first pass measures the length including the
// terminator; the second fills the string. The resize then drops the terminator, so "Font" gives n
// 5 and a string of length 4. Null input or a failed measure gives an empty string.
std::string ansi(LPCOLESTR w) {
  if (!w) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

// A page the frame holds one reference to, with the title and size it reported through
// GetPageInfo.
struct Page {
  IPropertyPage* page = nullptr;
  std::string title;
  SIZE size{};
};

struct Frame;

// The frame's side of each page: a page reports changes here.
class Site : public IPropertyPageSite, com::Counted {
 public:
  // The site holds the frame as a raw pointer; the lcid is what every page is told as its locale.
  Site(Frame* frame, LCID lcid) : frame_(frame), lcid_(lcid) {}
  COM_COUNTED_IUNKNOWN
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only IUnknown and IPropertyPageSite are answered; every other interface fails with the out
    // pointer nulled.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IPropertyPageSite)) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyPageSite*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP OnStatusChange(DWORD flags) override;
  STDMETHODIMP GetLocaleID(LCID* lcid) override {
    if (!lcid) return E_POINTER;
    *lcid = lcid_;
    return S_OK;
  }
  // There is no page container: the out pointer is nulled and E_NOTIMPL returned.
  STDMETHODIMP GetPageContainer(IUnknown** unk) override {
    if (unk) *unk = nullptr;
    return E_NOTIMPL;
  }
  // S_FALSE tells the page that the site takes no keystrokes.
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
  // The frame is gone once the modal loop ends; a page that keeps the site
  // beyond that must not reach it.
  void detach() { frame_ = nullptr; }

 private:
  Frame* frame_;
  LCID lcid_;
};

// The state of one run of the dialog, living on the stack of OleCreatePropertyFrame. hwnd is set
// at WM_INITDIALOG. active is the index of the activated page, or -1. page_rect is the page area
// in the frame's client coordinates.
struct Frame {
  std::vector<Page> pages;
  std::string caption;
  HWND owner = nullptr;
  int x = 0, y = 0;
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  int active = -1;
  RECT page_rect{};

  void enable_apply(bool on) {
    // Does nothing until layout has created the Apply button, since GetDlgItem finds nothing
    // before then.
    if (HWND b = GetDlgItem(hwnd, kApplyId)) EnableWindow(b, on);
  }

  void show_page(int i) {
    // The current page is deactivated first, so at most one page window exists at a time.
    if (i == active || i < 0 || i >= static_cast<int>(pages.size())) return;
    deactivate();
    if (SUCCEEDED(pages[i].page->Activate(hwnd, &page_rect, TRUE))) {
      // The page's window goes above the tab control, which it lies on.
      for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Page windows are dialogs (class "#32770"). The frame's own tab control and buttons are
        // other classes, so only page windows are raised.
        char cls[16] = "";
        if (GetClassNameA(c, cls, sizeof cls) && lstrcmpA(cls, "#32770") == 0)
          SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      pages[i].page->Show(SW_SHOW);
      active = i;
    }
    // The tab selection follows active. That stays -1 when Activate fails, so no tab is left
    // selected for a page that is not on show.
    SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(active), 0);
  }

  void deactivate() {
    if (active < 0) return;
    pages[active].page->Deactivate();
    active = -1;
  }

  // Every dirty page applies; true when all succeeded.
  bool apply() {
    bool ok = true;
    for (auto& p : pages)
      if (p.page->IsPageDirty() == S_OK && FAILED(p.page->Apply())) ok = false;
    // Dirtiness is read again after applying, so Apply stays enabled while any page whose Apply
    // failed is still dirty.
    bool dirty = false;
    for (auto& p : pages) dirty = dirty || p.page->IsPageDirty() == S_OK;
    enable_apply(dirty);
    return ok;
  }

  void close(INT_PTR result) {
    // The page window is torn down while the frame still exists, before the modal loop ends.
    deactivate();
    EndDialog(hwnd, result);
  }

  void layout() {
    // The display area is sized for the largest page in each dimension, even when the two come
    // from different pages.
    int w = 0, h = 0;
    for (auto& p : pages) {
      w = std::max<int>(w, p.size.cx);
      h = std::max<int>(h, p.size.cy);
    }
    // The font comes from the DS_SETFONT template and is given to each control the frame creates.
    auto font = static_cast<WPARAM>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    auto child = [&](const char* cls, const char* text, DWORD style, int cx, int cy, int cw, int ch, UINT id) {
      HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, cx, cy, cw, ch, hwnd,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
      if (c && font) SendMessageA(c, WM_SETFONT, font, FALSE);
      return c;
    };
    tab = child(WC_TABCONTROLA, "", WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS, kMargin, kMargin, 0, 0, kTabId);
    for (size_t t = 0; t < pages.size(); ++t) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = pages[t].title.data();
      SendMessageA(tab, TCM_INSERTITEMA, t, reinterpret_cast<LPARAM>(&item));
    }
    // The tab control holds the largest page, its row of tabs and the buttons' width.
    RECT outer{0, 0, w, h};
    // TRUE turns the display-area rectangle into the whole tab-control rectangle, tabs included.
    SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
    // The minimum width is three buttons and two gaps: 3 * 75 + 2 * 6 = 237.
    int tw = std::max<int>(outer.right - outer.left, 3 * kButtonWidth + 2 * kButtonGap);
    RECT last{};
    // The tab control is widened so the last tab ends inside it.
    if (SendMessageA(tab, TCM_GETITEMRECT, pages.size() - 1, reinterpret_cast<LPARAM>(&last)))
      tw = std::max<int>(tw, last.right + 4);
    int th = outer.bottom - outer.top;
    SetWindowPos(tab, nullptr, kMargin, kMargin, tw, th, SWP_NOZORDER | SWP_NOACTIVATE);
    // The tab control's own rectangle is shrunk to its display area. It is then shifted by the
    // margin, since the control sits at (kMargin, kMargin) in the client area.
    page_rect = {0, 0, tw, th};
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page_rect));
    OffsetRect(&page_rect, kMargin, kMargin);
    // The buttons sit one margin below the tab control and end at its right edge. For tw 300, bx
    // is 7 + 300 - 237 = 70.
    int by = kMargin + th + kMargin;
    int bx = kMargin + tw - 3 * kButtonWidth - 2 * kButtonGap;
    child("Button", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, bx, by, kButtonWidth, kButtonHeight, IDOK);
    child("Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, bx + kButtonWidth + kButtonGap, by, kButtonWidth,
          kButtonHeight, IDCANCEL);
    // Apply starts disabled and is enabled only by a page reporting that it is dirty.
    child("Button", "&Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, bx + 2 * (kButtonWidth + kButtonGap), by,
          kButtonWidth, kButtonHeight, kApplyId);
    RECT rc{0, 0, kMargin + tw + kMargin, by + kButtonHeight + kMargin};
    // The client size computed above is turned into a window size for the frame's style.
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    POINT at{x, y};
    // x and y are taken in the owner's client coordinates; without an owner they are used as
    // screen coordinates.
    if (owner) ClientToScreen(owner, &at);
    SetWindowPos(hwnd, nullptr, at.x, at.y, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

STDMETHODIMP Site::OnStatusChange(DWORD flags) {
  // Only the dirty flag matters. The call is ignored after detach and before the dialog window is
  // known.
  if (frame_ && frame_->hwnd && (flags & PROPPAGESTATUS_DIRTY)) frame_->enable_apply(true);
  return S_OK;
}

INT_PTR CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // DWL_USER stays 0 until WM_INITDIALOG stores the frame, so earlier messages see f as null.
  auto* f = reinterpret_cast<Frame*>(GetWindowLongA(hwnd, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG:
      f = reinterpret_cast<Frame*>(lp);
      SetWindowLongA(hwnd, DWL_USER, static_cast<LONG>(lp));
      f->hwnd = hwnd;
      SetWindowTextA(hwnd, f->caption.c_str());
      f->layout();
      // The dialog opens on the first page.
      f->show_page(0);
      return TRUE;
    case WM_COMMAND: {
      if (!f) return FALSE;
      UINT id = LOWORD(wp);
      if (id == IDOK) {
        // A page that refuses its values keeps the frame open.
        if (f->apply()) f->close(IDOK);
      } else if (id == IDCANCEL) {
        f->close(IDCANCEL);
      } else if (id == kApplyId) {
        // Apply keeps the dialog open whatever the pages return.
        f->apply();
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (!f || !nm || nm->hwndFrom != f->tab) return FALSE;
      // A click on a tab is followed by showing the newly selected page.
      if (nm->code == TCN_SELCHANGE) f->show_page(static_cast<int>(SendMessageA(f->tab, TCM_GETCURSEL, 0, 0)));
      SetWindowLongA(hwnd, DWL_MSGRESULT, FALSE);
      return TRUE;
    }
    case WM_DESTROY:
      // However the window goes, the page's own window goes first.
      if (f) f->deactivate();
      return FALSE;
  }
  return FALSE;
}

// An empty frame template in the shell's dialog font: no controls, the frame
// lays itself out. Kept in static storage: the template reader looks a long
// way past its start.
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE;
const WORD kFrameTemplate[26] = {LOWORD(kFrameStyle), HIWORD(kFrameStyle), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8,
                                 'M', 'S', ' ', 'S', 'h', 'e', 'l', 'l', ' ', 'D', 'l', 'g', 0};

// Each page is given no objects and no site before its reference goes, so it lets go of both
// first.
void release_pages(std::vector<Page>& pages) {
  for (auto& p : pages) {
    p.page->SetObjects(0, nullptr);
    p.page->SetPageSite(nullptr);
    p.page->Release();
  }
  pages.clear();
}

}  // namespace

// Pages that cannot be created or refuse the objects are left out; if no
// page remains, the first such failure is returned and no frame is shown.
STDAPI OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects,
                              LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID, LCID lcid, DWORD,
                              LPVOID) {
  // Null arrays or null objects give E_POINTER before zero counts are checked. cObjects 0 with a
  // null ppUnk passes this step and gives E_INVALIDARG below.
  if ((cObjects && !ppUnk) || (cPages && !pPageClsID)) return E_POINTER;
  for (ULONG i = 0; i < cObjects; ++i)
    if (!ppUnk[i]) return E_POINTER;
  if (!cObjects || !cPages) return E_INVALIDARG;
  if (hwndOwner && !IsWindow(hwndOwner)) return E_INVALIDARG;

  // The tab control's window class has to be registered before layout creates the control.
  InitCommonControls();
  Frame frame;
  frame.owner = hwndOwner;
  frame.x = static_cast<int>(x);
  frame.y = static_cast<int>(y);
  std::string cap = ansi(lpszCaption);
  // "Font" becomes "Font Properties"; a null or empty caption becomes "Properties".
  frame.caption = cap.empty() ? "Properties" : cap + " Properties";

  // The site starts with the reference held here, which is released after the dialog ends.
  auto* site = new Site(&frame, lcid);
  HRESULT first_failure = S_OK;
  for (ULONG i = 0; i < cPages; ++i) {
    IPropertyPage* page = nullptr;
    HRESULT hr = CoCreateInstance(pPageClsID[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                  reinterpret_cast<void**>(&page));
    if (SUCCEEDED(hr) && page) {
      page->SetPageSite(site);
      hr = page->SetObjects(cObjects, ppUnk);
      PROPPAGEINFO info{};
      info.cb = sizeof info;
      // Page info is asked for only once SetObjects has succeeded.
      if (SUCCEEDED(hr)) hr = page->GetPageInfo(&info);
      if (SUCCEEDED(hr)) {
        Page p{page, ansi(info.pszTitle), info.size};
        // Untitled pages are numbered by their place among the kept pages, so the first kept
        // untitled page is "Page 1".
        if (p.title.empty()) p.title = "Page " + std::to_string(frame.pages.size() + 1);
        frame.pages.push_back(std::move(p));
      } else {
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
        page->Release();
      }
      // info starts zeroed, so the strings are null unless GetPageInfo filled them. They are freed
      // whether or not the page was kept.
      CoTaskMemFree(info.pszTitle);
      CoTaskMemFree(info.pszDocString);
      CoTaskMemFree(info.pszHelpFile);
    } else if (SUCCEEDED(hr)) {
      // Creation that succeeds without returning a page is counted as E_NOINTERFACE.
      hr = E_NOINTERFACE;
    }
    if (FAILED(hr) && first_failure == S_OK) first_failure = hr;
  }

  HRESULT result = S_OK;
  if (frame.pages.empty()) {
    result = first_failure;
  } else {
    // The call blocks until EndDialog. The frame's address reaches WM_INITDIALOG as its lParam.
    INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(kFrameTemplate), hwndOwner,
                                        frame_proc, reinterpret_cast<LPARAM>(&frame));
    // After close this finds active at -1 and returns; it deactivates a page left active by any
    // other way the dialog ended.
    frame.deactivate();
    // -1 means the dialog could not be run. OK and Cancel both give S_OK.
    if (r == -1) result = E_FAIL;
  }
  release_pages(frame.pages);
  // A page that still holds the site after this sees no frame.
  site->detach();
  site->Release();
  return result;
}
