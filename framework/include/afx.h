// The application framework's core: objects with run-time class information,
// strings, exceptions, files and arrays. Written only on our Win32 headers.
#ifndef __AFX_H__
#define __AFX_H__

#include <windows.h>
#include <stdarg.h>
#include <string.h>

#ifdef __cplusplus

// Text literals of the single-byte character set, as the framework's users write them.
#ifndef _T
#define _T(x) x
// _TEXT, like _T, passes the literal through unchanged, so every text literal is a plain char
// string in the single-byte character set.
#define _TEXT(x) x
#endif

// AFX_API gives each framework class and function default symbol visibility, so they stay exported
// from a shared library built with hidden visibility; AFXAPI, AFX_CDECL and AFX_DATA expand to
// nothing.
#define AFX_API __attribute__((visibility("default")))
#define AFXAPI
#define AFX_CDECL
#define AFX_DATA

#ifdef _DEBUG
// In a _DEBUG build a false condition reports the source file and line through AfxAssertFailed.
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailed(__FILE__, __LINE__))
#else
// Outside _DEBUG the expression is dropped unevaluated, so nothing the program needs may happen
// inside an ASSERT.
#define ASSERT(f) ((void)0)
#endif
// VERIFY evaluates its expression in every build and discards the result, for calls that must run
// even where ASSERT vanishes.
#define VERIFY(f) ((void)(f))
// ASSERT_VALID and both TRACE forms expand to nothing, so their arguments are never evaluated and
// AssertValid is not called through them.
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
AFX_API void AfxAssertFailed(const char* file, int line);

class CObject;
class CArchive;

// ---- run-time class information -----------------------------------------

struct AFX_API CRuntimeClass {
  // Filled from #class_name by _IMPLEMENT_RUNTIMECLASS, so it is the class's spelling in source,
  // e.g. "CWnd" for CWnd.
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  // Both IMPLEMENT_DYNAMIC and IMPLEMENT_DYNCREATE store 0xFFFF here.
  UINT m_wSchema;
  // NULL for classes implemented with IMPLEMENT_DYNAMIC; for IMPLEMENT_DYNCREATE it is the class's
  // CreateObject, which returns a new heap object.
  CObject*(PASCAL* m_pfnCreateObject)();
  // RUNTIME_CLASS of the base named in the implement macro, so the records form a chain from each
  // class up through its bases.
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
  // Every record the macros define starts with NULL here; the static initialiser never sets it.
  CRuntimeClass* m_pNextClass;  // every class, for FromName
};

// _IMPLEMENT_RUNTIMECLASS defines one static instance per class, named _init_ plus the class name,
// whose constructor is handed that class's record during static initialisation.
struct AFX_API AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

// Token pasting turns RUNTIME_CLASS(CWnd) into &CWnd::classCWnd, so the argument must be the exact
// class name and the class needs DECLARE_DYNAMIC, DECLARE_DYNCREATE or, as CObject has, its own
// classCObject.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves access public after it, so members that follow it in a class are public until another
// access label.
#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass class##class_name; \
  virtual CRuntimeClass* GetRuntimeClass() const;

// Adds a static factory; IMPLEMENT_DYNCREATE defines it as new class_name, so the class needs an
// accessible default constructor.
#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* PASCAL CreateObject();

// The aggregate initialiser fills the record's data members in declaration order, name, size,
// schema, factory, base, then m_pNextClass with NULL, since member functions take no slot;
// reordering CRuntimeClass's data members would misassign them. The macro defines a static data
// member, so it belongs in exactly one source file per class.
#define _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                      \
  CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class class_name),      \
                                                       wSchema, pfnNew,                            \
                                                       RUNTIME_CLASS(base_class_name), NULL};      \
  static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                              \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// With no factory, a class made this way cannot be created through its record.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

// CreateObject is defined first so that its address can go into the record the following macro
// builds.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                      \
  CObject* PASCAL class_name::CreateObject() { return new class_name; }      \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class AFX_API CObject {
 public:
  // Each DECLARE_DYNAMIC class overrides it to return its own record, so the result is the
  // object's most derived registered class.
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  virtual void AssertValid() const {}
  // Declared by hand because CObject uses no DECLARE_DYNAMIC; it is what RUNTIME_CLASS(CObject)
  // names.
  static CRuntimeClass classCObject;

 protected:
  // Protected, so a CObject exists only as the base of a derived object.
  CObject() {}

 private:
  // Copy construction and assignment are private, so copying any CObject-derived object fails to
  // compile outside CObject.
  CObject(const CObject&);
  void operator=(const CObject&);
};

// ---- strings --------------------------------------------------------------

// A counted, always terminated character string with value semantics.
class AFX_API CString {
 public:
  CString();
  CString(const CString& s);
  CString(LPCSTR psz);
  CString(LPCSTR pch, int nLength);
  CString(char ch, int nRepeat = 1);
  ~CString();

  // Returns the stored count rather than scanning for the terminator.
  int GetLength() const { return m_nLength; }
  BOOL IsEmpty() const { return m_nLength == 0; }
  void Empty();
  char GetAt(int nIndex) const;
  void SetAt(int nIndex, char ch);
  // Returns the character by value, so it cannot be assigned through; SetAt changes a character.
  char operator[](int nIndex) const { return GetAt(nIndex); }
  // Returns the object's own buffer, not a copy, so the pointer must not be kept beyond the
  // string's lifetime.
  operator LPCSTR() const { return m_pchData; }

  const CString& operator=(const CString& s);
  const CString& operator=(LPCSTR psz);
  const CString& operator=(char ch);
  const CString& operator+=(const CString& s);
  const CString& operator+=(LPCSTR psz);
  const CString& operator+=(char ch);
  friend AFX_API CString operator+(const CString& a, const CString& b);
  friend AFX_API CString operator+(const CString& a, LPCSTR b);
  friend AFX_API CString operator+(LPCSTR a, const CString& b);
  friend AFX_API CString operator+(const CString& a, char b);

  int Compare(LPCSTR psz) const;
  int CompareNoCase(LPCSTR psz) const;
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  void MakeUpper();
  void MakeLower();
  void TrimLeft();
  void TrimRight();
  int Find(char ch) const;
  int Find(LPCSTR pszSub) const;
  int ReverseFind(char ch) const;
  int Replace(char chOld, char chNew);
  void AFX_CDECL Format(LPCSTR lpszFormat, ...);
  void FormatV(LPCSTR lpszFormat, va_list argList);

  // Loads a string resource of the application's resource module.
  BOOL LoadString(UINT nID);

  LPSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPSTR GetBufferSetLength(int nNewLength);

 private:
  void Assign(LPCSTR pch, int nLength);
  void Reserve(int nLength);
  char* m_pchData;
  // The count GetLength and IsEmpty report.
  int m_nLength;
  int m_nAlloc;
};

// All six operators go through Compare, so they match and order strings exactly as Compare does;
// operator< lets a CString serve as the key of an ordered container.
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

// ---- exceptions -------------------------------------------------------------
// Thrown as pointers and deleted with Delete() by whoever handles them.

class AFX_API CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException();
  explicit CException(BOOL bAutoDelete);
  virtual ~CException();
  void Delete();
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL);
  // Shows the error in the framework's message box, captioned with the
  // application's title; nMessageID is the text when there is no message.
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

 protected:
  // Chosen by the constructor that takes bAutoDelete.
  BOOL m_bAutoDelete;
};

class AFX_API CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() {}
};

class AFX_API CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  // Causes run from none = 0 to endOfFile = 14; m_cause holds one of them.
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  // The defaults mean no cause, an OS error of -1 and no file name.
  explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = NULL);
  virtual ~CFileException();
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL);
  // Maps an operating-system error number onto one of the causes above.
  static int PASCAL OsErrorToException(LONG lOsError);
  static void PASCAL ThrowOsError(LONG lOsError, LPCSTR lpszFileName = NULL);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

AFX_API void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = NULL);
AFX_API void AfxThrowMemoryException();

// ---- files ------------------------------------------------------------------

class AFX_API CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  // Flags combine with |. The access modes take the lowest bits with modeRead as 0, so leaving out
  // an access flag means modeRead; the share modes are values of one field, not separate bits,
  // since shareDenyRead 0x30 equals shareExclusive | shareDenyWrite. Example: modeCreate |
  // modeWrite | shareDenyWrite is 0x1021.
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = (int)0x8000
  };
  // The values 0, 1 and 2 equal Win32's FILE_BEGIN, FILE_CURRENT and FILE_END.
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  // Stored in the UINT m_hFile, -1 becomes 0xFFFFFFFF; comparing m_hFile with hFileNull converts
  // the -1 the same way, so the test still matches.
  enum { hFileNull = -1 };

  CFile();
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);  // throws CFileException* on failure
  virtual ~CFile();

  // Returns FALSE and fills *pError on failure; never throws.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
  virtual UINT Read(void* lpBuf, UINT nCount);          // throws on failure
  virtual void Write(const void* lpBuf, UINT nCount);   // throws on failure
  virtual LONG Seek(LONG lOff, UINT nFrom);
  virtual DWORD GetLength() const;
  virtual DWORD GetPosition() const;
  virtual void Flush();
  virtual void Close();  // throws on failure
  virtual void Abort();  // closes, never throws
  // Returns a copy of the stored name.
  CString GetFilePath() const { return m_strFileName; }

  UINT m_hFile;

 protected:
  CString m_strFileName;
};

// ---- arrays -----------------------------------------------------------------

class AFX_API CDWordArray : public CObject {
  DECLARE_DYNAMIC(CDWordArray)
 public:
  CDWordArray();
  virtual ~CDWordArray();
  int GetSize() const { return m_nSize; }
  // One less than the size, so -1 for an empty array, where a loop of i from 0 while i <=
  // GetUpperBound() runs zero times.
  int GetUpperBound() const { return m_nSize - 1; }
  void SetSize(int nNewSize, int nGrowBy = -1);
  // Shrinks through SetSize(0), leaving nGrowBy at its default of -1.
  void RemoveAll() { SetSize(0); }
  DWORD GetAt(int nIndex) const;
  void SetAt(int nIndex, DWORD newElement);
  DWORD& ElementAt(int nIndex);
  // The const form returns a copy through GetAt; the non-const form on the next line returns a
  // reference through ElementAt, so a[i] = x writes into the array.
  DWORD operator[](int nIndex) const { return GetAt(nIndex); }
  DWORD& operator[](int nIndex) { return ElementAt(nIndex); }
  int Add(DWORD newElement);
  void InsertAt(int nIndex, DWORD newElement, int nCount = 1);
  void RemoveAt(int nIndex, int nCount = 1);
  // Points at the array's own storage, not a copy.
  const DWORD* GetData() const { return m_pData; }

 private:
  DWORD* m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;
};

#endif  // __cplusplus
#endif
