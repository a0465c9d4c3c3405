/*
 * Exception objects are thrown as pointers. CException is the base, and its Delete frees the
 * object only when it was built to auto-delete, so objects on the stack can go through the same
 * handlers. CFileException keeps a cause code, the OS error and a file name. ThrowOsError maps an
 * OS error to a cause through OsErrorToException and throws, and GetErrorMessage turns the cause
 * into a sentence naming the file. The throw helpers at the end allocate with new, so catchers
 * finish with Delete.
 */
#include <afx.h>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() {}

void CException::Delete()
{
    // Objects built with bAutoDelete FALSE, such as ones on the stack, survive this call.
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text: it blanks the buffer when there is room and returns FALSE.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    if (lpszError != NULL && nMaxError > 0)
        *lpszError = 0;
    return FALSE;
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

CFileException::~CFileException() {}

// The framework's standard texts for a failed file operation.
BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    if (lpszError == NULL || nMaxError == 0)
        return FALSE;
    // An empty name is replaced by a phrase, so every message still reads as a sentence.
    const char* pszName = m_strFileName.IsEmpty() ? "an unnamed file" : (LPCSTR)m_strFileName;
    const char* pszFormat;
    switch (m_cause)
    {
    case fileNotFound: pszFormat = "%s was not found."; break;
    case badPath: pszFormat = "%s contains an incorrect path."; break;
    case tooManyOpenFiles: pszFormat = "%s could not be opened because there are too many open files."; break;
    case accessDenied: pszFormat = "Access to %s was denied."; break;
    case invalidFile: pszFormat = "An unsupported operation was attempted on %s."; break;
    case removeCurrentDir: pszFormat = "%s could not be removed because it is the current directory."; break;
    case directoryFull: pszFormat = "%s could not be created because the directory is full."; break;
    case badSeek: pszFormat = "Seek failed on %s"; break;
    case hardIO: pszFormat = "A hardware I/O error was reported while accessing %s."; break;
    case sharingViolation: pszFormat = "A sharing violation occurred while accessing %s."; break;
    case lockViolation: pszFormat = "A locking violation occurred while accessing %s."; break;
    case diskFull: pszFormat = "Disk full while accessing %s."; break;
    case endOfFile: pszFormat = "An attempt was made to access %s past its end."; break;
    // Any cause not listed, including none and generic, gets the general text.
    default: pszFormat = "An unexpected error occurred while accessing %s."; break;
    }
    CString s;
    s.Format(pszFormat, pszName);
    // lstrcpyn copies at most nMaxError - 1 characters and null-terminates, so a small buffer gets
    // a shortened message.
    lstrcpynA(lpszError, s, (int)nMaxError);
    return TRUE;
}

int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError)
    {
    // Several OS codes fold into one cause; any code not listed becomes generic.
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case 33: return lockViolation;       // ERROR_LOCK_VIOLATION
    case 112: return diskFull;           // ERROR_DISK_FULL
    case ERROR_HANDLE_EOF: return endOfFile;
    case 131: return badSeek;            // ERROR_NEGATIVE_SEEK
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: return hardIO;
    default: return generic;
    }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    // Zero means success, so nothing is thrown.
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}
