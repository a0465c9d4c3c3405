// Handle maps and the per-thread state of the framework.
#include "afximpl.h"

// Keeps two chained hash tables from raw handles to wrapper objects: permanent entries for objects
// that attached themselves, temporary entries for wrappers the map built on demand. The three
// callbacks build a wrapper, set its handle and clear it.
CHandleMap::CHandleMap(PFN_CONSTRUCT pfnConstruct, PFN_DETACH pfnDetach,
                       void (*pfnSetHandle)(CObject*, void*))
    : m_pfnConstruct(pfnConstruct), m_pfnDetach(pfnDetach), m_pfnSetHandle(pfnSetHandle)
{
    for (int i = 0; i < kBuckets; i++)
        m_permanent[i] = m_temporary[i] = NULL;
}

CHandleMap::~CHandleMap()
{
    // Temporary wrappers are deleted; permanent nodes are only unlinked, since their objects
    // belong to whoever attached them.
    DeleteTemp();
    for (int i = 0; i < kBuckets; i++)
        while (Node* n = m_permanent[i])
        {
            m_permanent[i] = n->next;
            delete n;
        }
}

CObject* CHandleMap::Find(Node* const* table, void* h)
{
    for (Node* n = table[Hash(h)]; n != NULL; n = n->next)
        if (n->h == h)
            return n->p;
    return NULL;
}

// An existing entry for the handle is overwritten, so each table holds at most one entry per
// handle.
void CHandleMap::Insert(Node** table, void* h, CObject* p)
{
    UINT b = Hash(h);
    for (Node* n = table[b]; n != NULL; n = n->next)
        if (n->h == h)
        {
            n->p = p;
            return;
        }
    // New nodes go to the head of their bucket.
    table[b] = new Node{h, p, table[b]};
}

BOOL CHandleMap::Erase(Node** table, void* h)
{
    // Walking pointer-to-pointer lets the head node and inner nodes be unlinked the same way.
    for (Node** pn = &table[Hash(h)]; *pn != NULL; pn = &(*pn)->next)
        if ((*pn)->h == h)
        {
            Node* n = *pn;
            *pn = n->next;
            delete n;
            return TRUE;
        }
    return FALSE;
}

CObject* CHandleMap::LookupPermanent(void* h) const { return Find(m_permanent, h); }
CObject* CHandleMap::LookupTemporary(void* h) const { return Find(m_temporary, h); }

// NULL maps to NULL without building anything.
CObject* CHandleMap::FromHandle(void* h)
{
    if (h == NULL)
        return NULL;
    // Permanent entries are checked first, so an attached object wins over any temporary wrapper
    // for the same handle.
    if (CObject* p = Find(m_permanent, h))
        return p;
    if (CObject* p = Find(m_temporary, h))
        return p;
    // The new wrapper owns nothing: DeleteTemp clears its handle before deleting it, so the
    // underlying window, menu, DC or GDI object survives.
    CObject* p = m_pfnConstruct();
    m_pfnSetHandle(p, h);
    Insert(m_temporary, h, p);
    return p;
}

void CHandleMap::SetPermanent(void* h, CObject* p) { Insert(m_permanent, h, p); }

// Both tables are cleared so the handle resolves to nothing afterwards; a handle with no entry is
// not an error.
void CHandleMap::RemoveHandle(void* h)
{
    Erase(m_permanent, h);
    Erase(m_temporary, h);
}

void CHandleMap::DeleteTemp()
{
    for (int i = 0; i < kBuckets; i++)
        while (Node* n = m_temporary[i])
        {
            // Each node leaves its bucket before its object is deleted.
            m_temporary[i] = n->next;
            CObject* p = n->p;
            delete n;
            m_pfnDetach(p);  // so that deleting it leaves the handle alone
            delete p;
        }
}

// ---- per-thread state ----------------------------------------------------------

static CObject* NewWnd() { return new CWnd; }
// The detach callbacks clear the handle field directly instead of calling the class's Detach, so
// freeing temporaries never touches the permanent table.
static void DetachWnd(CObject* p) { static_cast<CWnd*>(p)->m_hWnd = NULL; }
static void SetWnd(CObject* p, void* h) { static_cast<CWnd*>(p)->m_hWnd = (HWND)h; }
static CObject* NewMenu() { return new CMenu; }
static void DetachMenu(CObject* p) { static_cast<CMenu*>(p)->m_hMenu = NULL; }
static void SetMenu(CObject* p, void* h) { static_cast<CMenu*>(p)->m_hMenu = (HMENU)h; }
static CObject* NewDC() { return new CDC; }
static void DetachDC(CObject* p) { static_cast<CDC*>(p)->m_hDC = NULL; }
static void SetDC(CObject* p, void* h) { static_cast<CDC*>(p)->m_hDC = (HDC)h; }
// A temporary GDI object of any kind; CBitmap adds no data to CGdiObject.
static CObject* NewGdi() { return new CBitmap; }
static void DetachGdi(CObject* p) { static_cast<CGdiObject*>(p)->m_hObject = NULL; }
static void SetGdi(CObject* p, void* h) { static_cast<CGdiObject*>(p)->m_hObject = (HGDIOBJ)h; }

// The four maps start out NULL and are built on first use.
AFX_THREAD_STATE::AFX_THREAD_STATE()
    : m_pWndInit(NULL), m_lastSentMsg(), m_pWndCurrent(NULL), m_msgCur(), m_ptCursorLast(),
      m_nMsgLast(0), m_pmapHWND(NULL), m_pmapHMENU(NULL), m_pmapHDC(NULL), m_pmapHGDIOBJ(NULL)
{
}

AFX_THREAD_STATE::~AFX_THREAD_STATE()
{
    // Deleting a map also deletes its temporary wrappers.
    delete m_pmapHWND;
    delete m_pmapHMENU;
    delete m_pmapHDC;
    delete m_pmapHGDIOBJ;
}

AFX_THREAD_STATE* AfxGetThreadState()
{
    // One state per thread, so each thread has its own maps: a handle looked up on two threads
    // gets two different wrappers.
    static thread_local AFX_THREAD_STATE state;
    return &state;
}

CHandleMap* afxMapHWND()
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    // Built lazily on the first lookup from this thread.
    if (ts->m_pmapHWND == NULL)
        ts->m_pmapHWND = new CHandleMap(NewWnd, DetachWnd, SetWnd);
    return ts->m_pmapHWND;
}

CHandleMap* afxMapHMENU()
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    if (ts->m_pmapHMENU == NULL)
        ts->m_pmapHMENU = new CHandleMap(NewMenu, DetachMenu, SetMenu);
    return ts->m_pmapHMENU;
}

CHandleMap* afxMapHDC()
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    if (ts->m_pmapHDC == NULL)
        ts->m_pmapHDC = new CHandleMap(NewDC, DetachDC, SetDC);
    return ts->m_pmapHDC;
}

CHandleMap* afxMapHGDIOBJ()
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    if (ts->m_pmapHGDIOBJ == NULL)
        ts->m_pmapHGDIOBJ = new CHandleMap(NewGdi, DetachGdi, SetGdi);
    return ts->m_pmapHGDIOBJ;
}

// Afterwards every temporary wrapper pointer obtained through FromHandle is dangling; maps that
// were never built are skipped.
void AfxDeleteTempMaps()
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    if (ts->m_pmapHWND) ts->m_pmapHWND->DeleteTemp();
    if (ts->m_pmapHMENU) ts->m_pmapHMENU->DeleteTemp();
    if (ts->m_pmapHDC) ts->m_pmapHDC->DeleteTemp();
    if (ts->m_pmapHGDIOBJ) ts->m_pmapHGDIOBJ->DeleteTemp();
}

void PASCAL CWnd::DeleteTempMap() { AfxDeleteTempMaps(); }
