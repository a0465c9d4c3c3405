// COXInstanceManager: the list of running copies of a program, shared by all
// of them through a named section guarded by a named mutex.
#ifndef OXINSTANCEMANAGER_H
#define OXINSTANCEMANAGER_H

#include <afx.h>
#include <afxmt.h>

#define OX_MAX_INSTANCES 1000

// The shared list, at the start of the section.
struct OXInstanceList
{
    DWORD MaxAllowed;
    DWORD Count;
    DWORD ProcessIds[OX_MAX_INSTANCES];
};

class COXInstanceManager : public CObject
{
    DECLARE_DYNAMIC(COXInstanceManager)

public:
    COXInstanceManager(LPCTSTR pszInstanceName, DWORD nAdditionalSize = 0);
    virtual ~COXInstanceManager();

    DWORD GetInstanceCount();
    BOOL IsOtherInstanceRunning();
    DWORD GetMaxAllowedInstances();
    BOOL SetMaxAllowedInstances(DWORD nMaxCount, BOOL bCloseExtra = FALSE);
    BOOL CheckMaxAllowedInstances(BOOL bActivatePrevious = TRUE);
    BOOL GetInstanceProcessIds(CDWordArray& ids);

    LPVOID GetAdditionalData();
    DWORD GetAdditionalDataSize() const { return m_nAdditionalSize; }
    CMutex* GetAdditionalDataMutex() { return &m_additionalMutex; }

    static HWND FindProcessMainWindow(DWORD nProcessId);
    static BOOL CloseProcessMainWindow(DWORD nProcessId);

protected:
    BOOL InitializeInstanceList();
    BOOL AddProcessId(DWORD nProcessId);
    BOOL RemoveProcessId(DWORD nProcessId);
    BOOL MapInstanceList();
    void UnmapInstanceList();
    void UnmapAdditionalData();

    CString m_sInstanceName;
    DWORD m_nListSize;
    DWORD m_nAdditionalSize;
    CMutex m_listMutex;
    CMutex m_additionalMutex;
    HANDLE m_hFileMap;
    OXInstanceList* m_pInstanceList;
    LPVOID m_pAdditionalData;
};

#endif
