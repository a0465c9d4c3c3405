// What the framework's sources share: handle maps, the per-thread state and
// the per-module state (the program, or a shared library with its own
// application object).
#ifndef __AFXIMPL_H__
#define __AFXIMPL_H__

#include <afxwin.h>

// Handle → object. Permanent entries belong to their owners; temporary ones
// are made on demand for foreign handles and deleted when the thread is idle.
class CHandleMap {
 public:
  typedef CObject* (*PFN_CONSTRUCT)();
  typedef void (*PFN_DETACH)(CObject*);
  CHandleMap(PFN_CONSTRUCT pfnConstruct, PFN_DETACH pfnDetach, void (*pfnSetHandle)(CObject*, void*));
  ~CHandleMap();
  CObject* FromHandle(void* h);        // permanent, else a temporary made now
  CObject* LookupPermanent(void* h) const;
  CObject* LookupTemporary(void* h) const;
  void SetPermanent(void* h, CObject* p);
  void RemoveHandle(void* h);          // from both maps
  void DeleteTemp();

 private:
  struct Node {
    void* h;
    CObject* p;
    Node* next;
  };
  enum { kBuckets = 127 };
  static UINT Hash(void* h) { return (UINT)(((UINT_PTR)h >> 2) % kBuckets); }
  static CObject* Find(Node* const* table, void* h);
  static void Insert(Node** table, void* h, CObject* p);
  static BOOL Erase(Node** table, void* h);
  Node* m_permanent[kBuckets];
  Node* m_temporary[kBuckets];
  PFN_CONSTRUCT m_pfnConstruct;
  PFN_DETACH m_pfnDetach;
  void (*m_pfnSetHandle)(CObject*, void*);
};

struct AFX_THREAD_STATE {
  AFX_THREAD_STATE();
  ~AFX_THREAD_STATE();
  CWnd* m_pWndInit;       // the window being created, until its first message
  MSG m_lastSentMsg;      // the message being handled, for Default()
  CWnd* m_pWndCurrent;    // the innermost window whose procedure runs
  MSG m_msgCur;           // the message loops' current message
  POINT m_ptCursorLast;   // to tell repeated mouse moves apart
  UINT m_nMsgLast;
  CHandleMap* m_pmapHWND;
  CHandleMap* m_pmapHMENU;
  CHandleMap* m_pmapHDC;
  CHandleMap* m_pmapHGDIOBJ;
};
AFX_THREAD_STATE* AfxGetThreadState();

struct AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  BOOL m_bDLL;
};
AFX_MODULE_STATE* AfxGetModuleState();

CHandleMap* afxMapHWND();
CHandleMap* afxMapHMENU();
CHandleMap* afxMapHDC();
CHandleMap* afxMapHGDIOBJ();
void AfxDeleteTempMaps();

// The message loops' common parts, usable without an application object.
BOOL AfxInternalPumpMessage();
BOOL AfxInternalPreTranslateMessage(MSG* pMsg);
BOOL AfxInternalIsIdleMessage(MSG* pMsg);
BOOL AfxPreTranslateMessage(MSG* pMsg);
BOOL AfxPumpMessage();
BOOL AfxLoadString(UINT nID, LPSTR lpszBuf, UINT nMaxBuf = 256);
BOOL AfxRegisterClass(WNDCLASSA* lpWndClass);
void AfxReportWndProcException(CException* e, const MSG* pMsg, LRESULT* pResult);

// Framework message-box texts for failures without a message of their own.
#define AFX_IDP_NO_ERROR_AVAILABLE 0xF020
#define AFX_IDP_INTERNAL_FAILURE 0xF108
#define AFX_IDP_COMMAND_FAILURE 0xF109
#define AFX_IDP_FAILED_MEMORY_ALLOC 0xF10A

#endif
