// The application framework's window classes: command targets with message
// maps, the application object, windows, dialogs, frames, menus, device
// contexts and dialog data exchange. Written only on our Win32 headers.
#ifndef __AFXWIN_H__
#define __AFXWIN_H__

#include <afx.h>
#include <wingdi.h>
#include <commctrl.h>

#define afx_msg
#define AFX_MSG_CALL

// windowsx.h (which dshow.h brings in) has macros of the names of CWnd's
// members; the members win.
#ifdef SubclassWindow
#undef SubclassWindow
#endif

// Declared ahead because the member-pointer types and CWnd's members use them before their
// definitions.
class CCmdTarget;
class CWnd;
class CDC;
class CMenu;
class CWinThread;
class CWinApp;
class CDataExchange;
class CCmdUI;
struct CCreateContext;

// ---- small value classes ---------------------------------------------------

class CPoint : public tagPOINT {
 public:
  // Both coordinates start at 0.
  CPoint() { x = y = 0; }
  CPoint(int initX, int initY) { x = initX; y = initY; }
  CPoint(POINT pt) { x = pt.x; y = pt.y; }
  // Splits a packed 32-bit value, the low word into x and the high word into y, each through short
  // so negative coordinates keep their sign: 0xFFFE0005 gives x = 5, y = -2. Explicit, so a DWORD
  // never becomes a point silently.
  explicit CPoint(DWORD dwPoint) { x = (short)LOWORD(dwPoint); y = (short)HIWORD(dwPoint); }
  BOOL operator==(POINT pt) const { return x == pt.x && y == pt.y; }
  BOOL operator!=(POINT pt) const { return !(*this == pt); }
};

class CSize : public tagSIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int initCX, int initCY) { cx = initCX; cy = initCY; }
  BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
};

// Derives from RECT, so a CRect goes wherever the Win32 API takes a RECT; right and bottom lie
// just outside it, as PtInRect shows.
class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  // right and bottom are the top-left plus the size: (10, 20) with size (30, 40) gives (10, 20,
  // 40, 60).
  CRect(POINT topLeft, SIZE size)
  {
    left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy;
  }
  // Plain differences with no normalising, so an inverted rectangle has a negative width or
  // height.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates toward zero: left 0 and right 5 give x = 2, left -5 and right 0
  // give x = -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // True when the width or height is zero or negative, so (5, 5, 5, 10) is empty; IsRectNull is
  // true only when all four sides are 0.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // Left and top edges are inside, right and bottom outside: in (0, 0, 10, 10) the point (9, 9) is
  // inside and (10, 5) is not.
  BOOL PtInRect(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  // Moves each side outward, so the width grows by 2 * dx: (10, 10, 20, 20) inflated by (2, 3)
  // becomes (8, 7, 22, 23).
  void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  // These conversions let a CRect be passed straight to LPRECT and LPCRECT parameters; only a
  // non-const CRect yields the writable pointer.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  BOOL operator==(const RECT& r) const
  {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  BOOL operator!=(const RECT& r) const { return !(*this == r); }
};

// ---- message maps ------------------------------------------------------------

typedef void (AFX_MSG_CALL CCmdTarget::*AFX_PMSG)(void);
// Handlers of CWnd-derived classes pass through this type on their way to AFX_PMSG.
typedef void (AFX_MSG_CALL CWnd::*AFX_PMSGW)(void);

// The handler signatures a map entry can call.
enum AfxSig {
  // Marks the entry END_MESSAGE_MAP appends after the last real one; the other signatures count up
  // from 1 in order.
  AfxSig_end = 0,
  AfxSig_vv,        // void (void)
  AfxSig_vw,        // void (UINT)            commands by range, OnTimer
  AfxSig_bv,        // BOOL (void)
  AfxSig_is,        // int (LPCREATESTRUCT)   OnCreate
  AfxSig_vwii,      // void (UINT, int, int)  OnSize
  AfxSig_vii,       // void (int, int)        OnMove
  AfxSig_vwWb,      // void (UINT, CWnd*, BOOL) OnActivate
  AfxSig_vPOS,      // void (WINDOWPOS*)      OnWindowPosChanging/Changed
  AfxSig_hv,        // HCURSOR (void)         OnQueryDragIcon
  AfxSig_bD,        // BOOL (CDC*)            OnEraseBkgnd
  AfxSig_vwl,       // void (UINT, LPARAM)    OnSysCommand
  AfxSig_vwp,       // void (UINT, CPoint)    mouse messages
  AfxSig_vMwb,      // void (CMenu*, UINT, BOOL) OnInitMenuPopup
  AfxSig_bWCDS,     // BOOL (CWnd*, COPYDATASTRUCT*) OnCopyData
  AfxSig_vbw,       // void (BOOL, UINT)      OnShowWindow
  AfxSig_vwww,      // void (UINT, UINT, UINT) OnKeyDown/Up, OnChar
  AfxSig_lwl,       // LRESULT (WPARAM, LPARAM) ON_MESSAGE, ON_REGISTERED_MESSAGE
  AfxSig_cmdui,     // void (CCmdUI*)         ON_UPDATE_COMMAND_UI
  AfxSig_vwwx,      // void (UINT, UINT, CWnd*) OnHScroll/OnVScroll
  AfxSig_vNMHDRpl,  // void (NMHDR*, LRESULT*) ON_NOTIFY
};

// Every ON_ macro fills these seven members by position in this order, so adding or reordering a
// member means changing every macro.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // window message, or WM_COMMAND / WM_NOTIFY for control entries
  // ON_COMMAND stores 0 (CN_COMMAND) and ON_UPDATE_COMMAND_UI stores CN_UPDATE_COMMAND_UI, so two
  // entries for the same id, both under WM_COMMAND, are told apart by this code.
  UINT nCode;      // control notification code or 0
  UINT nID;        // control or command id (0 for window messages)
  // Equal to nID for single-id entries, the range's end for ON_COMMAND_RANGE, and 0 for window
  // messages.
  UINT nLastID;    // last id of a range
  UINT_PTR nSig;   // AfxSig
  // Kept as a CCmdTarget member pointer taking nothing, whatever the handler's real signature;
  // nSig records the signature it has to be called with.
  AFX_PMSG pfn;
  const UINT* pnRegisteredMsg;  // ON_REGISTERED_MESSAGE: where the number is kept
};

// The base map is reached by calling a function, so each class's map is built on the first call
// and a lookup can go on to the base class's map through pfnGetBaseMap.
struct AFX_MSGMAP {
  const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
  // Points at the first of an array ended by an AfxSig_end entry.
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The virtual member yields the map of the object's most derived class, while the static one is
// what a derived class's map names as its base; access is public after the macro.
#define DECLARE_MESSAGE_MAP()                             \
 protected:                                               \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();    \
  virtual const AFX_MSGMAP* GetMessageMap() const;        \
                                                          \
 public:

// Opens a function body and an array initialiser that END_MESSAGE_MAP closes, so entries go
// between the two; ThisClass and TheBaseClass are the typedefs the ON_ macros and END_MESSAGE_MAP
// use, so entries compile only there.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap()                             \
  {                                                                                  \
    typedef theClass ThisClass;                                                      \
    typedef baseClass TheBaseClass;                                                  \
    (void)sizeof(ThisClass*);                                                        \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Links this map to TheBaseClass::GetThisMessageMap, so naming a more distant ancestor as
// baseClass leaves the classes in between out of the chain; both static locals are built on the
// first call.
#define END_MESSAGE_MAP()                                                        \
  {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0, NULL}                                    \
  };                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,        \
                                        &_messageEntries[0]};                    \
  return &messageMap;                                                            \
  }

// Converting a handler of a derived class to the map's pointer type; the
// static_cast checks the handler's signature against the one the entry calls.
#define _AFX_WND_PFN(sig, fn) \
  ((AFX_PMSG)(AFX_PMSGW)(static_cast<sig>(fn)))
// Does the same signature check without the CWnd step, for handlers of any command target.
#define _AFX_CMD_PFN(sig, fn) \
  ((AFX_PMSG)(static_cast<sig>(fn)))

// nID and nLastID are both id, so the entry matches that one command.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AfxSig_vv, _AFX_CMD_PFN(void (CCmdTarget::*)(void), &ThisClass::memberFxn), NULL},
// One entry stores id as nID and idLast as nLastID; the handler takes a UINT, as AfxSig_vw
// describes.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), AfxSig_vw, (AFX_PMSG)(void (CCmdTarget::*)(UINT))(&ThisClass::memberFxn), NULL},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  {WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui, (AFX_PMSG)(void (CCmdTarget::*)(CCmdUI*))(&ThisClass::memberFxn), NULL},
// The notification code is cut to 16 bits, the size of the high word of wParam in which WM_COMMAND
// carries it.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSig_vv, _AFX_CMD_PFN(void (CCmdTarget::*)(void), &ThisClass::memberFxn), NULL},
// These entries are ON_CONTROL entries with the button or edit notification code filled in.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// Common-control notification codes are negative ints; the cast stores their bit pattern, e.g. -2
// as 0xFFFFFFFE.
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
  {WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSig_vNMHDRpl, _AFX_WND_PFN(void (CWnd::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn), NULL},
// nID and nCode are 0; the handler takes the raw wParam and lParam and returns an LRESULT.
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, AfxSig_lwl, _AFX_WND_PFN(LRESULT (CWnd::*)(WPARAM, LPARAM), &ThisClass::memberFxn), NULL},
// nMessage holds 0xC000, where registered message numbers begin, and the entry keeps only the
// variable's address, so the variable may be filled after the table is built but must outlive it,
// e.g. a global or static UINT.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, AfxSig_lwl, _AFX_WND_PFN(LRESULT (CWnd::*)(WPARAM, LPARAM), &ThisClass::memberFxn), &nMessageVariable},

// Each ON_WM_ macro names a fixed handler, so the class must declare a member of exactly that name
// and signature; the static_cast in _AFX_WND_PFN rejects a mismatch at compile time.
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, AfxSig_is, _AFX_WND_PFN(int (CWnd::*)(LPCREATESTRUCT), &ThisClass::OnCreate), NULL},
#define ON_WM_DESTROY() \
  {WM_DESTROY, 0, 0, 0, AfxSig_vv, _AFX_WND_PFN(void (CWnd::*)(void), &ThisClass::OnDestroy), NULL},
#define ON_WM_NCDESTROY() \
  {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, _AFX_WND_PFN(void (CWnd::*)(void), &ThisClass::OnNcDestroy), NULL},
#define ON_WM_CLOSE() \
  {WM_CLOSE, 0, 0, 0, AfxSig_vv, _AFX_WND_PFN(void (CWnd::*)(void), &ThisClass::OnClose), NULL},
#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, 0, AfxSig_vv, _AFX_WND_PFN(void (CWnd::*)(void), &ThisClass::OnPaint), NULL},
#define ON_WM_ERASEBKGND() \
  {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, _AFX_WND_PFN(BOOL (CWnd::*)(CDC*), &ThisClass::OnEraseBkgnd), NULL},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, AfxSig_vwii, _AFX_WND_PFN(void (CWnd::*)(UINT, int, int), &ThisClass::OnSize), NULL},
#define ON_WM_MOVE() \
  {WM_MOVE, 0, 0, 0, AfxSig_vii, _AFX_WND_PFN(void (CWnd::*)(int, int), &ThisClass::OnMove), NULL},
// OnTimer shares AfxSig_vw, the UINT signature of command ranges.
#define ON_WM_TIMER() \
  {WM_TIMER, 0, 0, 0, AfxSig_vw, _AFX_WND_PFN(void (CWnd::*)(UINT), &ThisClass::OnTimer), NULL},
#define ON_WM_ACTIVATE() \
  {WM_ACTIVATE, 0, 0, 0, AfxSig_vwWb, _AFX_WND_PFN(void (CWnd::*)(UINT, CWnd*, BOOL), &ThisClass::OnActivate), NULL},
#define ON_WM_WINDOWPOSCHANGING() \
  {WM_WINDOWPOSCHANGING, 0, 0, 0, AfxSig_vPOS, _AFX_WND_PFN(void (CWnd::*)(WINDOWPOS*), &ThisClass::OnWindowPosChanging), NULL},
#define ON_WM_WINDOWPOSCHANGED() \
  {WM_WINDOWPOSCHANGED, 0, 0, 0, AfxSig_vPOS, _AFX_WND_PFN(void (CWnd::*)(WINDOWPOS*), &ThisClass::OnWindowPosChanged), NULL},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, 0, AfxSig_hv, _AFX_WND_PFN(HCURSOR (CWnd::*)(void), &ThisClass::OnQueryDragIcon), NULL},
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwl, _AFX_WND_PFN(void (CWnd::*)(UINT, LPARAM), &ThisClass::OnSysCommand), NULL},
#define ON_WM_SHOWWINDOW() \
  {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, _AFX_WND_PFN(void (CWnd::*)(BOOL, UINT), &ThisClass::OnShowWindow), NULL},
#define ON_WM_INITMENUPOPUP() \
  {WM_INITMENUPOPUP, 0, 0, 0, AfxSig_vMwb, _AFX_WND_PFN(void (CWnd::*)(CMenu*, UINT, BOOL), &ThisClass::OnInitMenuPopup), NULL},
#define ON_WM_COPYDATA() \
  {WM_COPYDATA, 0, 0, 0, AfxSig_bWCDS, _AFX_WND_PFN(BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), &ThisClass::OnCopyData), NULL},
#define ON_WM_KEYDOWN() \
  {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, _AFX_WND_PFN(void (CWnd::*)(UINT, UINT, UINT), &ThisClass::OnKeyDown), NULL},
#define ON_WM_KEYUP() \
  {WM_KEYUP, 0, 0, 0, AfxSig_vwww, _AFX_WND_PFN(void (CWnd::*)(UINT, UINT, UINT), &ThisClass::OnKeyUp), NULL},
#define ON_WM_HSCROLL() \
  {WM_HSCROLL, 0, 0, 0, AfxSig_vwwx, _AFX_WND_PFN(void (CWnd::*)(UINT, UINT, CWnd*), &ThisClass::OnHScroll), NULL},
#define ON_WM_VSCROLL() \
  {WM_VSCROLL, 0, 0, 0, AfxSig_vwwx, _AFX_WND_PFN(void (CWnd::*)(UINT, UINT, CWnd*), &ThisClass::OnVScroll), NULL},
// All mouse macros share AfxSig_vwp: the flags as a UINT and the position as a CPoint.
#define _AFX_ON_MOUSE(msg, fn) \
  {msg, 0, 0, 0, AfxSig_vwp, _AFX_WND_PFN(void (CWnd::*)(UINT, CPoint), &ThisClass::fn), NULL},
#define ON_WM_MOUSEMOVE() _AFX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() _AFX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() _AFX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() _AFX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() _AFX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() _AFX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() _AFX_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)

// Notification codes of command routing.
#define CN_COMMAND 0
// As a UINT this is 0xFFFFFFFF, the value ON_UPDATE_COMMAND_UI stores in nCode.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Ids of the framework's own resources and messages.
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDI_STD_FRAME 7937
#define WM_KICKIDLE 0x036A

// Window flags kept in CWnd::m_nFlags.
#define WF_CONTINUEMODAL 0x0001
// Each WF_ value is a separate bit of m_nFlags, so they combine with | and are tested with &.
#define WF_MODALLOOP 0x0002
#define WF_TEMPORARY 0x0004

// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001
// Like the WF_ values, separate bits that combine in RunModalLoop's dwFlags.
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

// ---- command targets -----------------------------------------------------------

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

class AFX_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  virtual ~CCmdTarget();
  // Looks the command up in this object's map chain and calls its handler.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // Placed last, so the members it declares are protected and access returns to public after it.
  DECLARE_MESSAGE_MAP()
};

// The state of a menu item (or other command user interface) as update
// handlers see it.
class AFX_API CCmdUI {
 public:
  CCmdUI();
  // Virtual, so another kind of command interface can apply the update its own way.
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetText(LPCSTR lpszText);
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  UINT m_nID;
  UINT m_nIndex;
  CMenu* m_pMenu;
  CMenu* m_pSubMenu;
  CWnd* m_pOther;
  BOOL m_bEnableChanged;
  BOOL m_bContinueRouting;
  UINT m_nIndexMax;
};

// Only DECLARE_DYNAMIC, so every member is public; it is the exception CDataExchange::Fail is
// declared to throw.
class AFX_API CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};
AFX_API void AfxThrowUserException();

// ---- device contexts and GDI objects ----------------------------------------------

class AFX_API CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  // The handle starts NULL.
  CGdiObject() : m_hObject(NULL) {}
  virtual ~CGdiObject();
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return this == NULL ? NULL : m_hObject; }
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  HGDIOBJ m_hObject;
};

class AFX_API CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  // A plain cast of m_hObject, with no check that the object holds a bitmap.
  operator HBITMAP() const { return (HBITMAP)m_hObject; }
  static CBitmap* PASCAL FromHandle(HBITMAP hBitmap);
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL GetBitmap(BITMAP* pBitMap);
};

class AFX_API CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() {}
  explicit CBrush(COLORREF crColor);
  operator HBRUSH() const { return (HBRUSH)m_hObject; }
  BOOL CreateSolidBrush(COLORREF crColor);
};

class AFX_API CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC();
  virtual ~CDC();
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return this == NULL ? NULL : m_hDC; }
  static CDC* PASCAL FromHandle(HDC hDC);
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  // Overload resolution picks the CBitmap* form for a CBitmap argument, an exact match, over the
  // CGdiObject* form, so bitmaps get a CBitmap* back; raw handles take the HGDIOBJ form.
  CGdiObject* SelectObject(CGdiObject* pObject);
  CBitmap* SelectObject(CBitmap* pBitmap);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  CGdiObject* SelectStockObject(int nIndex);
  int SetStretchBltMode(int nStretchMode);
  int GetStretchBltMode() const;
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, DWORD dwRop);
  // A CRect can be passed here through its LPCRECT conversion.
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  BOOL DrawIcon(int x, int y, HICON hIcon);
  BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
  COLORREF GetPixel(int x, int y) const;

  HDC m_hDC;
};

class AFX_API CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* pWnd);
  virtual ~CPaintDC();
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

class AFX_API CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  virtual ~CClientDC();

 protected:
  HWND m_hWnd;
};

// ---- menus ----------------------------------------------------------------------

class AFX_API CMenu : public CObject {
  // DECLARE_DYNCREATE gives CMenu a factory, so its record can create one.
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu();
  virtual ~CMenu();  // destroys a menu still attached
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return this == NULL ? NULL : m_hMenu; }
  static CMenu* PASCAL FromHandle(HMENU hMenu);
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(LPCSTR lpszResourceName);
  // MAKEINTRESOURCE packs the id into the name pointer, so id 128 becomes the pointer value 128
  // and both overloads share one loader.
  BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
  BOOL DestroyMenu();
  CMenu* GetSubMenu(int nPos) const;
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  // UINT_PTR because with MF_POPUP this parameter carries a submenu handle instead of an id.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = NULL);
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = NULL);

  HMENU m_hMenu;
};

// ---- windows ----------------------------------------------------------------------

class AFX_API CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  virtual ~CWnd();  // destroys a window still attached

  HWND m_hWnd;
  operator HWND() const { return this == NULL ? NULL : m_hWnd; }
  HWND GetSafeHwnd() const { return this == NULL ? NULL : m_hWnd; }
  // Windows compare by handle, so two CWnd objects attached to the same window are equal.
  BOOL operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
  BOOL operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

  // Handle map: permanent objects, and temporary ones for foreign windows
  // that live until the thread is next idle.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creation.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL);
  // The form with x, y, width and height is the virtual one.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                        int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                        LPVOID lpParam = NULL);
  // A derived class that overrides the virtual CreateEx hides this overload by C++ name lookup
  // unless it adds a using-declaration.
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
  virtual BOOL DestroyWindow();
  // The CREATESTRUCT comes by reference, so an override can change its fields.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // Attributes and operations.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  int GetDlgCtrlID() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = NULL);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  // lpfnTimer has the Win32 TIMERPROC signature.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD));
  BOOL KillTimer(UINT_PTR nIDEvent);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);
  HDC BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT lpPaint);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL SetForegroundWindow();
  CWnd* SetActiveWindow();
  static CWnd* PASCAL GetActiveWindow();
  static CWnd* PASCAL GetForegroundWindow();
  CWnd* SetFocus();
  static CWnd* PASCAL GetFocus();
  void BringWindowToTop();
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  static CWnd* PASCAL FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // The owner a message box or modal dialog should have, and the top-level
  // window that must be disabled meanwhile.
  static HWND PASCAL GetSafeOwner_(HWND hParent, HWND* pWndTop);

  // Modal loops.
  virtual int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);

  // Overridables.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual void PostNcDestroy();
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  virtual WNDPROC* GetSuperWndProcAddr();

  // Default handlers: the system's default processing.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);

  // Hands the message being handled to the default processing.
  LRESULT Default();

  // Insertion points of SetWindowPos.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // Holds WF_ bits.
  UINT m_nFlags;
  int m_nModalResult;

 protected:
  WNDPROC m_pfnSuper;  // the procedure a subclassed window had before
  HWND m_hWndOwner;    // the framework's own notion of the owner

  // A friend, so this entry point can reach the protected members.
  friend LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  explicit CWnd(HWND hWnd);  // the insertion-point constants
};

// AfxWndProc has the WNDPROC signature and AfxDlgProc the DLGPROC one, so both can be handed to
// Win32 directly.
AFX_API LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
AFX_API LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
AFX_API INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) a window class of the framework and returns its name.
AFX_API LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0,
                                          HBRUSH hbrBackground = 0, HICON hIcon = 0);
AFX_API void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
AFX_API BOOL AFXAPI AfxUnhookWindowCreate();

// ---- dialog data exchange -------------------------------------------------------

class AFX_API CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
  HWND PrepareCtrl(int nIDC);
  void Fail();  // throws CUserException*
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl;
};

// The DDX_ overloads differ in the member's type: a control object, a check state as int, and text
// as a CString or an int; each names the control by its id nIDC.
AFX_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
AFX_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);

// ---- dialogs and frames ----------------------------------------------------------

class AFX_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  // The template is named either by string or by resource id.
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  virtual ~CDialog();

  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  void NextDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  LPCSTR m_lpszTemplateName;
  UINT m_nIDHelp;
  CWnd* m_pParentWnd;

 protected:
  BOOL CreateIndirectFromResource(HWND hWndParent, BOOL bModal);
  DECLARE_MESSAGE_MAP()
};

// Has no constructor, so a local one should be zeroed or filled completely before use; the
// document and template are untyped pointers.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass;
  void* m_pCurrentDoc;
  void* m_pNewDocTemplate;
  CWnd* m_pLastView;
  CWnd* m_pCurrentFrame;
};

class AFX_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  // The default rect of Create.
  static const CRect rectDefault;
  CFrameWnd();
  virtual ~CFrameWnd();
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                      DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CWnd* pParentWnd = NULL, LPCSTR lpszMenuName = NULL, DWORD dwExStyle = 0,
                      CCreateContext* pContext = NULL);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PostNcDestroy();  // frames delete themselves once their window is gone
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  afx_msg void OnClose();
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

  BOOL m_bAutoMenuEnable;  // items without a handler are grayed when their popup opens
  HMENU m_hMenuDefault;

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---- controls ---------------------------------------------------------------------

class AFX_API CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton() {}
  virtual ~CButton();
  virtual BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
};

class AFX_API CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() {}
  virtual ~CStatic();
  virtual BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};

// ---- threads and the application --------------------------------------------------

class AFX_API CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  virtual ~CWinThread();

  CWnd* m_pMainWnd;
  CWnd* m_pActiveWnd;
  BOOL m_bAutoDelete;
  HANDLE m_hThread;
  DWORD m_nThreadID;
  MSG m_msgCur;

  virtual CWnd* GetMainWnd();
  virtual BOOL InitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);

 protected:
  MSG m_msgPrev;  // last message pumped, to tell repeated mouse moves apart
  DECLARE_MESSAGE_MAP()
};

class AFX_API CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // Explicit, so a string never converts to an application object; the name defaults to NULL.
  explicit CWinApp(LPCSTR lpszAppName = NULL);
  virtual ~CWinApp();

  LPCSTR m_pszAppName;  // the title: the constructor's argument, AFX_IDS_APP_TITLE, or the module name
  HINSTANCE m_hInstance;
  HINSTANCE m_hPrevInstance;
  LPSTR m_lpCmdLine;
  int m_nCmdShow;
  LPCSTR m_pszExeName;
  LPCSTR m_pszRegistryKey;
  LPCSTR m_pszProfileName;

  HICON LoadIcon(LPCSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCSTR lpszIconName) const;
  BOOL Enable3dControls();
  BOOL Enable3dControlsStatic();

  virtual BOOL InitApplication();
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL OnIdle(LONG lCount);
  virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  // Set by the framework's start-up: the module this object belongs to.
  void SetCurrentHandles();

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---- global functions ------------------------------------------------------------

AFX_API CWinApp* AFXAPI AfxGetApp();
AFX_API CWinThread* AFXAPI AfxGetThread();
AFX_API CWnd* AFXAPI AfxGetMainWnd();
AFX_API HINSTANCE AFXAPI AfxGetInstanceHandle();
AFX_API HINSTANCE AFXAPI AfxGetResourceHandle();
AFX_API void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
AFX_API LPCSTR AFXAPI AfxGetAppName();
// The module that holds the resource: the current resource module first, then the application.
AFX_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
AFX_API void AFXAPI AfxEnableControlContainer();
// The default help id differs between the overloads: 0 for a text prompt, (UINT)-1 for a resource
// prompt.
AFX_API int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
AFX_API int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
AFX_API void AFXAPI AfxPostQuitMessage(int nExitCode);
AFX_API BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
AFX_API int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
AFX_API void AFXAPI AfxWinTerm();
// A shared library's start: its application object initialises with the
// library's own instance handle (called from the library's DllMain).
AFX_API BOOL AFXAPI AfxDllAttach(HINSTANCE hInstance);
AFX_API void AFXAPI AfxDllDetach(HINSTANCE hInstance);
AFX_API BOOL AFXAPI AfxIsModuleDll();

#endif
