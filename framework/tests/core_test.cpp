// The framework's core classes. Files and mutexes go through a real machine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "machine.h"
#define NOMINMAX
#include <afx.h>
#include <afxmt.h>

namespace {

class CShape : public CObject {
  DECLARE_DYNCREATE(CShape)
 public:
  int m_nSides = 3;
};
IMPLEMENT_DYNCREATE(CShape, CObject)

class CSquare : public CShape {
  DECLARE_DYNCREATE(CSquare)
 public:
  CSquare() { m_nSides = 4; }
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

TEST(RuntimeClass, KindAndCreation) {
  CSquare sq;
  EXPECT_TRUE(sq.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(sq.IsKindOf(RUNTIME_CLASS(CObject)));
  CShape sh;
  EXPECT_FALSE(sh.IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_STREQ(sq.GetRuntimeClass()->m_lpszClassName, "CSquare");
  CObject* p = CRuntimeClass::FromName("CSquare")->CreateObject();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<CShape*>(p)->m_nSides, 4);
  delete p;
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(CString, Operations) {
  CString s("Image");
  s += " Viewer";
  EXPECT_EQ(s, "Image Viewer");
  EXPECT_EQ(s.GetLength(), 12);
  EXPECT_EQ(s.Left(5), "Image");
  EXPECT_EQ(s.Right(6), "Viewer");
  EXPECT_EQ(s.Mid(6, 100), "Viewer");
  EXPECT_EQ(s.Mid(50), "");
  EXPECT_EQ(s.Find("View"), 6);
  EXPECT_EQ(s.ReverseFind('e'), 10);
  CString f;
  f.Format("KR%04d.jpg", 7);
  EXPECT_EQ(f, "KR0007.jpg");
  f.Format("%s", std::string(5000, 'x').c_str());
  EXPECT_EQ(f.GetLength(), 5000);
  CString self("ab");
  self += self;
  self = self.Mid(1);
  EXPECT_EQ(self, "bab");
  char* buf = self.GetBuffer(10);
  lstrcpyA(buf, "hello");
  self.ReleaseBuffer();
  EXPECT_EQ(self, "hello");
  EXPECT_EQ(CString("  x ").GetLength(), 4);
  CString t("  x ");
  t.TrimLeft();
  t.TrimRight();
  EXPECT_EQ(t, "x");
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_EQ(CString((LPCSTR) nullptr), "");
}

TEST(CDWordArray, GrowInsertRemove) {
  CDWordArray a;
  for (DWORD i = 0; i < 1000; ++i) a.Add(i);
  EXPECT_EQ(a.GetSize(), 1000);
  a.RemoveAt(0, 10);
  EXPECT_EQ(a[0], 10u);
  a.InsertAt(1, 77, 2);
  EXPECT_EQ(a[1], 77u);
  EXPECT_EQ(a[3], 11u);
  a.RemoveAt(a.GetUpperBound(), 100);  // cut at the end, no overrun
  EXPECT_EQ(a.GetSize(), 991);
  EXPECT_EQ(a.GetAt(5000), 0u);
}

class Framework : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new desktest::Machine();
    setenv("DESK_MACHINE", machine_->dir().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  static desktest::Machine* machine_;
};
desktest::Machine* Framework::machine_ = nullptr;

TEST_F(Framework, FileWriteReadAndFailures) {
  CreateDirectoryA("C:\\Work", nullptr);
  {
    CFile f("C:\\Work\\a.bin", CFile::modeCreate | CFile::modeReadWrite);
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    f.Seek(6, CFile::begin);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    f.Close();
  }
  EXPECT_EQ(machine_->read_file("c:\\work\\A.BIN"), "hello world");

  CFile g;
  CFileException e;
  EXPECT_FALSE(g.Open("C:\\Work\\missing.bin", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(g.Open("C:\\NoSuchDir\\x.bin", CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  char msg[256];
  e.GetErrorMessage(msg, sizeof msg);
  EXPECT_STREQ(msg, "C:\\NoSuchDir\\x.bin contains an incorrect path.");

  // The throwing forms hand a CFileException to whoever catches.
  int cause = -1;
  try {
    CFile h("C:\\Work\\missing.bin", CFile::modeRead);
  } catch (CFileException* pe) {
    cause = pe->m_cause;
    pe->Delete();
  }
  EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST_F(Framework, MutexAndSingleLock) {
  CMutex m(FALSE, "FrameworkTestMutex");
  {
    CSingleLock lock(&m, TRUE);
    EXPECT_TRUE(lock.IsLocked());
  }
  CSingleLock again(&m);
  EXPECT_TRUE(again.Lock(0));
  EXPECT_TRUE(again.Unlock());
}

}  // namespace
