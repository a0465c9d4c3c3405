/*
 * Wraps a Win32 file handle, kept as a UINT in m_hFile with NO_FILE meaning no file is open. Open
 * turns the framework's mode flags into CreateFileA arguments and reports failure through an
 * optional CFileException instead of throwing. The throwing constructor, Read, Write, Seek,
 * GetPosition, GetLength, Flush and Close turn OS errors into thrown CFileExceptions that carry
 * m_strFileName. Abort closes without reporting anything, and the destructor and a repeated Open
 * both use it, so neither can throw.
 */
#include <afx.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

#define NO_FILE ((UINT)CFile::hFileNull)

CFile::CFile() : m_hFile(NO_FILE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(NO_FILE)
{
    CFileException e;
    // Open reports through e instead of throwing, so the constructor rethrows with its cause, OS
    // error and name; a failed construction holds no handle.
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != NO_FILE)
        Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != NO_FILE)
        Abort();
    // Stored before the attempt, so a failed open and every later exception name this file.
    m_strFileName = lpszFileName;

    DWORD dwAccess;
    // Only the low two bits pick the access: modeRead gives read, modeWrite gives write, and any
    // other value gives both.
    switch (nOpenFlags & 3)
    {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    default: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    }
    // Sharing is fixed at read plus write for every open, whatever nOpenFlags holds.
    DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD dwCreate;
    // modeCreate alone creates or truncates (CREATE_ALWAYS); adding modeNoTruncate keeps an
    // existing file's contents (OPEN_ALWAYS); without modeCreate the file must already exist.
    if (nOpenFlags & modeCreate)
        dwCreate = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else
        dwCreate = OPEN_EXISTING;

    HANDLE hFile = CreateFileA(lpszFileName, dwAccess, dwShare, NULL, dwCreate,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        if (pError != NULL)
        {
            pError->m_lOsError = (LONG)GetLastError();
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = (UINT)(UINT_PTR)hFile;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD dwRead = 0;
    if (!ReadFile((HANDLE)(UINT_PTR)m_hFile, lpBuf, nCount, &dwRead, NULL))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    // At end of file dwRead is smaller than nCount, down to 0, and no exception is thrown.
    return (UINT)dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD dwWritten = 0;
    if (!WriteFile((HANDLE)(UINT_PTR)m_hFile, lpBuf, nCount, &dwWritten, NULL))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    // A call that succeeds but writes fewer bytes than asked is reported as diskFull with -1 as
    // the OS error.
    if (dwWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom)
{
    // nFrom goes straight through as the move method, and the result is the new offset from the
    // start of the file.
    DWORD dw = SetFilePointer((HANDLE)(UINT_PTR)m_hFile, lOff, NULL, (DWORD)nFrom);
    if (dw == INVALID_SET_FILE_POINTER)
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (LONG)dw;
}

DWORD CFile::GetPosition() const
{
    DWORD dw = SetFilePointer((HANDLE)(UINT_PTR)m_hFile, 0, NULL, FILE_CURRENT);
    if (dw == INVALID_SET_FILE_POINTER)
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return dw;
}

DWORD CFile::GetLength() const
{
    // Only the low 32 bits of the size are asked for.
    DWORD dw = GetFileSize((HANDLE)(UINT_PTR)m_hFile, NULL);
    if (dw == INVALID_FILE_SIZE)
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return dw;
}

void CFile::Flush()
{
    if (m_hFile != NO_FILE && !FlushFileBuffers((HANDLE)(UINT_PTR)m_hFile))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

void CFile::Close()
{
    BOOL bError = FALSE;
    if (m_hFile != NO_FILE)
        bError = !CloseHandle((HANDLE)(UINT_PTR)m_hFile);
    // Cleared before throwing, so the destructor does not close the same handle a second time.
    m_hFile = NO_FILE;
    if (bError)
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

void CFile::Abort()
{
    // The result of CloseHandle is ignored, so Abort never throws.
    if (m_hFile != NO_FILE)
        CloseHandle((HANDLE)(UINT_PTR)m_hFile);
    m_hFile = NO_FILE;
}
