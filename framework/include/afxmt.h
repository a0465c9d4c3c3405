// The framework's synchronisation objects.
#ifndef __AFXMT_H__
#define __AFXMT_H__

#include <afx.h>

class AFX_API CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)
 public:
  explicit CSyncObject(LPCSTR pstrName);
  virtual ~CSyncObject();
  // The handle is public and converts implicitly, so a CSyncObject can be passed straight to a
  // Win32 wait function.
  operator HANDLE() const { return m_hObject; }
  virtual BOOL Lock(DWORD dwTimeout = INFINITE);
  // Pure virtual, so CSyncObject is abstract and each kind of object supplies its own release.
  virtual BOOL Unlock() = 0;
  HANDLE m_hObject;
};

class AFX_API CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)
 public:
  CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR lpszName = NULL, LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);
  virtual ~CMutex();
  BOOL Unlock();
};

class AFX_API CSingleLock {
 public:
  // bInitialLock defaults to FALSE, so constructing a lock does not wait.
  explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
  ~CSingleLock();
  BOOL Lock(DWORD dwTimeOut = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() { return m_bAcquired; }

 protected:
  CSyncObject* m_pObject;
  HANDLE m_hObject;
  BOOL m_bAcquired;
};

#endif
