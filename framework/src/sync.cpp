/*
 * Wraps a Win32 mutex. CSyncObject owns the handle and closes it on destruction, CMutex creates it
 * and releases it in Unlock, and CSingleLock pairs one Lock with one Unlock. CSingleLock remembers
 * whether it holds the object, so its destructor releases only what it acquired.
 */
#include <afxmt.h>

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)

CSyncObject::CSyncObject(LPCSTR) : m_hObject(NULL) {}

CSyncObject::~CSyncObject()
{
    if (m_hObject != NULL)
    {
        CloseHandle(m_hObject);
        m_hObject = NULL;
    }
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    DWORD dw = WaitForSingleObject(m_hObject, dwTimeout);
    // An abandoned mutex still counts as acquired.
    return dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED;
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(pstrName)
{
    m_hObject = CreateMutexA(lpsaAttribute, bInitiallyOwn, pstrName);
    if (m_hObject == NULL)
        AfxThrowMemoryException();  // the framework's way to report a failed creation
}

CMutex::~CMutex() {}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

// pObject must not be NULL; its handle is copied here.
CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject->m_hObject), m_bAcquired(FALSE)
{
    if (bInitialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut)
{
    m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // The flag is cleared only when the release succeeds, and the result is TRUE whenever nothing
    // is held afterwards.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}
