/*
 * Tracks the running copies of a program that share an instance name, using a named paging-file
 * section. The first part of the section holds a count, an allowed maximum and a list of process
 * ids, and the second part is a caller-sized data area. A named mutex per name guards the list.
 * Every list operation maps a view, locks, works, unmaps and unlocks, so no list view outlives a
 * call. The constructor registers the current process and the destructor removes it, so the list
 * stays in registration order.
 */
#include "OXInstanceManager.h"

IMPLEMENT_DYNAMIC(COXInstanceManager, CObject)

#define LIST_AREA_SIZE 4008

static const char szListMutexPrefix[] = "COXInstanceManager_InstanceList_Mutex_";
static const char szAdditionalMutexPrefix[] = "COXInstanceManager_Additional_Mutex_";
static const char szFileMapPrefix[] = "COXInstanceManager_FileMap_";

// For example, 4008 with a granularity of 65536 gives 65536. A zero granularity leaves the size
// unchanged.
static DWORD RoundUp(DWORD nSize, DWORD nGranularity)
{
    if (nGranularity == 0 || nSize % nGranularity == 0)
        return nSize;
    return (nSize / nGranularity + 1) * nGranularity;
}

COXInstanceManager::COXInstanceManager(LPCTSTR pszInstanceName, DWORD nAdditionalSize)
    : m_sInstanceName(pszInstanceName),
      m_nListSize(LIST_AREA_SIZE),
      m_nAdditionalSize(nAdditionalSize),
      m_listMutex(FALSE, CString(szListMutexPrefix) + pszInstanceName),
      m_additionalMutex(FALSE, CString(szAdditionalMutexPrefix) + pszInstanceName),
      m_hFileMap(NULL),
      m_pInstanceList(NULL),
      m_pAdditionalData(NULL)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // Both sizes are rounded because the additional area is mapped at offset m_nListSize, and view
    // offsets must be multiples of the allocation granularity.
    m_nListSize = RoundUp(m_nListSize, si.dwAllocationGranularity);
    m_nAdditionalSize = RoundUp(m_nAdditionalSize, si.dwAllocationGranularity);

    m_hFileMap = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE | SEC_COMMIT, 0,
                                    m_nListSize + m_nAdditionalSize,
                                    CString(szFileMapPrefix) + pszInstanceName);
    // The create call sets ERROR_ALREADY_EXISTS when another process made the section, so only a
    // creator initialises the list. A failed create leaves the handle NULL, and every later map
    // then fails.
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        InitializeInstanceList();
    AddProcessId(GetCurrentProcessId());
}

COXInstanceManager::~COXInstanceManager()
{
    // The section itself lasts while any process still holds a handle to it.
    RemoveProcessId(GetCurrentProcessId());
    UnmapAdditionalData();
    if (m_hFileMap != NULL)
    {
        CloseHandle(m_hFileMap);
        m_hFileMap = NULL;
    }
    // The mutex members close their handles as they are destroyed: the
    // additional-area mutex first, then the list mutex.
}

BOOL COXInstanceManager::MapInstanceList()
{
    if (m_hFileMap == NULL)
        return FALSE;
    m_pInstanceList = (OXInstanceList*)MapViewOfFile(m_hFileMap, FILE_MAP_READ | FILE_MAP_WRITE,
                                                     0, 0, m_nListSize);
    return m_pInstanceList != NULL;
}

void COXInstanceManager::UnmapInstanceList()
{
    if (m_pInstanceList != NULL)
    {
        UnmapViewOfFile(m_pInstanceList);
        m_pInstanceList = NULL;
    }
}

void COXInstanceManager::UnmapAdditionalData()
{
    if (m_pAdditionalData != NULL)
    {
        UnmapViewOfFile(m_pAdditionalData);
        m_pAdditionalData = NULL;
    }
}

BOOL COXInstanceManager::InitializeInstanceList()
{
    if (!MapInstanceList())
        return FALSE;
    CSingleLock lock(&m_listMutex, TRUE);
    // A creator resets the allowed maximum to 1, which holds until SetMaxAllowedInstances changes
    // it.
    m_pInstanceList->MaxAllowed = 1;
    // A copy that opened the section between its creation and this lock may
    // have registered already; clearing the list then would wipe it and let
    // two copies each count themselves first. A new section reads as zeros,
    // so only a list that is still empty is put in order.
    if (m_pInstanceList->Count == 0)
        memset(m_pInstanceList->ProcessIds, 0, sizeof(m_pInstanceList->ProcessIds));
    UnmapInstanceList();
    lock.Unlock();
    return TRUE;
}

BOOL COXInstanceManager::AddProcessId(DWORD nProcessId)
{
    if (!MapInstanceList())
        return FALSE;
    CSingleLock lock(&m_listMutex, TRUE);
    BOOL bResult = FALSE;
    // When the list is full, the id is left out and FALSE is returned. Duplicate ids are not
    // checked.
    if (m_pInstanceList->Count < OX_MAX_INSTANCES)
    {
        m_pInstanceList->ProcessIds[m_pInstanceList->Count] = nProcessId;
        m_pInstanceList->Count++;
        bResult = TRUE;
    }
    UnmapInstanceList();
    lock.Unlock();
    return bResult;
}

BOOL COXInstanceManager::RemoveProcessId(DWORD nProcessId)
{
    if (!MapInstanceList())
        return FALSE;
    CSingleLock lock(&m_listMutex, TRUE);
    BOOL bResult = FALSE;
    DWORD nCount = m_pInstanceList->Count;
    if (nCount > OX_MAX_INSTANCES)
        nCount = OX_MAX_INSTANCES;  // a damaged count never walks past the list
    for (DWORD i = 0; i < nCount; i++)
    {
        if (m_pInstanceList->ProcessIds[i] == nProcessId)
        {
            // Later entries shift down to keep registration order, which the oldest-first and
            // newest-first choices below rely on. For example, {10, 20, 30} less 20 gives {10, 30,
            // 0} with count 2. Only the first matching id is removed.
            memmove(&m_pInstanceList->ProcessIds[i], &m_pInstanceList->ProcessIds[i + 1],
                    (nCount - i - 1) * sizeof(DWORD));
            m_pInstanceList->ProcessIds[nCount - 1] = 0;
            m_pInstanceList->Count = nCount - 1;
            bResult = TRUE;
            break;
        }
    }
    UnmapInstanceList();
    lock.Unlock();
    return bResult;
}

DWORD COXInstanceManager::GetInstanceCount()
{
    if (!MapInstanceList())
        return 0;
    CSingleLock lock(&m_listMutex, TRUE);
    DWORD nCount = m_pInstanceList->Count;
    UnmapInstanceList();
    lock.Unlock();
    return nCount;
}

BOOL COXInstanceManager::IsOtherInstanceRunning()
{
    // The threshold is more than one, because the caller's own registration is counted.
    return GetInstanceCount() > 1;
}

DWORD COXInstanceManager::GetMaxAllowedInstances()
{
    if (!MapInstanceList())
        return 0;
    CSingleLock lock(&m_listMutex, TRUE);
    DWORD nMax = m_pInstanceList->MaxAllowed;
    UnmapInstanceList();
    lock.Unlock();
    return nMax;
}

BOOL COXInstanceManager::GetInstanceProcessIds(CDWordArray& ids)
{
    if (!MapInstanceList())
        return FALSE;
    CSingleLock lock(&m_listMutex, TRUE);
    DWORD nCount = m_pInstanceList->Count;
    if (nCount > OX_MAX_INSTANCES)
        nCount = OX_MAX_INSTANCES;
    ids.SetSize(nCount);
    for (DWORD i = 0; i < nCount; i++)
        ids[i] = m_pInstanceList->ProcessIds[i];
    UnmapInstanceList();
    lock.Unlock();
    return TRUE;
}

BOOL COXInstanceManager::SetMaxAllowedInstances(DWORD nMaxCount, BOOL bCloseExtra)
{
    if (!MapInstanceList())
        return FALSE;
    // Ids are copied under the lock and the closing happens after the lock is released, so the
    // mutex is not held while windows are enumerated.
    CDWordArray ids;
    CSingleLock lock(&m_listMutex, TRUE);
    m_pInstanceList->MaxAllowed = nMaxCount;
    DWORD nCount = m_pInstanceList->Count;
    if (nCount > OX_MAX_INSTANCES)
        nCount = OX_MAX_INSTANCES;
    ids.SetSize(nCount);
    for (DWORD i = 0; i < nCount; i++)
        ids[i] = m_pInstanceList->ProcessIds[i];
    UnmapInstanceList();
    lock.Unlock();

    // For example, 4 registered copies and a maximum of 2 leave 2 to close.
    int nSurplus = (int)nCount - (int)nMaxCount;
    if (bCloseExtra && nSurplus > 0)
    {
        DWORD nSelf = GetCurrentProcessId();
        // The newest copies are asked first; the caller only when that was not enough.
        for (int i = ids.GetSize() - 1; i >= 0 && nSurplus > 0; i--)
        {
            if (ids[i] == nSelf)
                continue;
            // A posted close counts even before that process exits. Copies without a usable main
            // window are passed over.
            if (CloseProcessMainWindow(ids[i]))
                nSurplus--;
        }
        if (nSurplus > 0 && CloseProcessMainWindow(nSelf))
            nSurplus--;
    }
    // TRUE reports only that the maximum was stored.
    return TRUE;
}

BOOL COXInstanceManager::CheckMaxAllowedInstances(BOOL bActivatePrevious)
{
    if (!MapInstanceList())
        return FALSE;
    CSingleLock lock(&m_listMutex, TRUE);
    // Exceeded means more registered copies than allowed, for example a count of 2 against the
    // default maximum of 1.
    BOOL bExceeded = m_pInstanceList->MaxAllowed < m_pInstanceList->Count;
    if (bExceeded && bActivatePrevious)
    {
        DWORD nCount = m_pInstanceList->Count;
        DWORD nCandidate = 0;
        BOOL bHaveCandidate = FALSE;
        // The copy brought forward is the oldest one that is not the caller: index 0, or index 1
        // when index 0 is the caller.
        if (nCount > 0)
        {
            nCandidate = m_pInstanceList->ProcessIds[0];
            bHaveCandidate = TRUE;
            if (nCandidate == GetCurrentProcessId())
            {
                bHaveCandidate = nCount >= 2;
                nCandidate = bHaveCandidate ? m_pInstanceList->ProcessIds[1] : 0;
            }
        }
        if (bHaveCandidate)
        {
            HWND hWnd = FindProcessMainWindow(nCandidate);
            if (hWnd != NULL)
            {
                SetForegroundWindow(hWnd);
                ShowWindow(hWnd, SW_RESTORE);
            }
        }
    }
    UnmapInstanceList();
    lock.Unlock();
    return bExceeded;
}

LPVOID COXInstanceManager::GetAdditionalData()
{
    // The view is made once and kept until the destructor unmaps it. It starts right after the
    // list area.
    if (m_pAdditionalData != NULL)
        return m_pAdditionalData;
    if (m_hFileMap == NULL)
        return NULL;
    m_pAdditionalData = MapViewOfFile(m_hFileMap, FILE_MAP_READ | FILE_MAP_WRITE, 0, m_nListSize,
                                      m_nAdditionalSize);
    return m_pAdditionalData;
}

struct FIND_MAIN_WINDOW
{
    DWORD nProcessId;
    HWND hWnd;
};

static BOOL CALLBACK FindMainWindowProc(HWND hWnd, LPARAM lParam)
{
    FIND_MAIN_WINDOW* pFind = (FIND_MAIN_WINDOW*)lParam;
    DWORD nProcessId = 0;
    GetWindowThreadProcessId(hWnd, &nProcessId);
    // Returning TRUE continues the enumeration. The first window of the process that is unowned,
    // not a tool window and visible stops it by returning FALSE.
    if (nProcessId != pFind->nProcessId)
        return TRUE;
    if (GetWindow(hWnd, GW_OWNER) != NULL)
        return TRUE;
    if (GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)
        return TRUE;
    if (!(GetWindowLongA(hWnd, GWL_STYLE) & WS_VISIBLE))
        return TRUE;
    pFind->hWnd = hWnd;
    return FALSE;
}

HWND COXInstanceManager::FindProcessMainWindow(DWORD nProcessId)
{
    FIND_MAIN_WINDOW find = {nProcessId, NULL};
    EnumWindows(FindMainWindowProc, (LPARAM)&find);
    return find.hWnd;
}

BOOL COXInstanceManager::CloseProcessMainWindow(DWORD nProcessId)
{
    HWND hWnd = FindProcessMainWindow(nProcessId);
    // A disabled window, such as one behind a modal dialog, is not asked to close. Because
    // WM_CLOSE is posted, TRUE means only that the request was queued.
    if (hWnd == NULL || !IsWindowEnabled(hWnd))
        return FALSE;
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}
