// CreateFileA and friends over host files, with Windows paths.
#define NOMINMAX
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "nt.h"

namespace kernel32 {
namespace {

// Guards g_fds: make_handle, fd_of and close_file each take it, so slots are found, read and freed
// one thread at a time.
std::mutex g_lock;
// A slot holding -1 is free and is reused before the vector grows. For example, slot 0 is handle
// 0x40000004 and slot 2 is 0x4000000C.
std::vector<int> g_fds;  // slot i holds the descriptor of handle base + 4 * (i + 1)

HANDLE make_handle(int fd) {
  std::lock_guard l(g_lock);
  // Scans for the lowest free slot, so a closed handle's value comes back for the next file
  // opened.
  size_t i = 0;
  while (i < g_fds.size() && g_fds[i] >= 0) ++i;
  // No free slot: appends one, which the next line fills.
  if (i == g_fds.size()) g_fds.push_back(-1);
  g_fds[i] = fd;
  return reinterpret_cast<HANDLE>(kFileHandleBase + 4 * (i + 1));
}

int fd_of(HANDLE h) {
  // Inverts make_handle. For example, 0x40000008 gives (8 / 4) - 1 = slot 1. Values at or below
  // the base, values off the 4-byte step, and slots past the end all give -1.
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v <= kFileHandleBase || (v - kFileHandleBase) % 4) return -1;
  size_t i = (v - kFileHandleBase) / 4 - 1;
  std::lock_guard l(g_lock);
  return i < g_fds.size() ? g_fds[i] : -1;
}

}  // namespace

// Used by CreateFileA, ReadFile, WriteFile and SetEndOfFile. EEXIST becomes ERROR_FILE_EXISTS here
// because the only EEXIST source is CREATE_NEW's O_EXCL. Any errno not listed becomes
// ERROR_GEN_FAILURE.
DWORD from_errno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_GEN_FAILURE;
  }
}

bool is_file_handle(HANDLE h) { return fd_of(h) >= 0; }

BOOL close_file(HANDLE h) {
  // Uses the same slot arithmetic as fd_of, but without its range checks.
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  size_t i = (v - kFileHandleBase) / 4 - 1;
  int fd;
  {
    std::lock_guard l(g_lock);
    // The slot is read and freed under the lock, and the descriptor is closed after the lock is
    // released.
    fd = g_fds[i];
    g_fds[i] = -1;
  }
  return ::close(fd) == 0;
}

}  // namespace kernel32

using kernel32::fd_of;

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                          DWORD, HANDLE) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto host = nt::host_path(name);
  if (!host) return INVALID_HANDLE_VALUE;
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  int flags = O_CLOEXEC;
  // Access with neither GENERIC_READ nor GENERIC_WRITE still opens read-only.
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
    flags |= O_RDWR;
  else if (access & GENERIC_WRITE)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  // Checked before open, so the ERROR_ALREADY_EXISTS reported below describes the file as it was
  // before this call.
  bool existed = ::access(host->c_str(), F_OK) == 0;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // Truncation needs write access; O_TRUNC with O_RDONLY is refused up front.
      if (!(access & GENERIC_WRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Refused before open because a read-only open of a directory would succeed on the host.
  if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd = ::open(host->c_str(), flags, 0644);
  if (fd < 0) {
    DWORD e = kernel32::from_errno(errno);
    // ENOENT with a missing parent folder is reported as ERROR_PATH_NOT_FOUND, since the folder is
    // what is absent.
    if (e == ERROR_FILE_NOT_FOUND && ::access(host->substr(0, host->rfind('/')).c_str(), F_OK) != 0)
      e = ERROR_PATH_NOT_FOUND;
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  // As on Windows, these succeed over an existing file and say so.
  SetLastError((disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) && existed
                   ? ERROR_ALREADY_EXISTS
                   : 0);
  return kernel32::make_handle(fd);
}

BOOL WINAPI ReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD done, LPOVERLAPPED) {
  int fd = fd_of(h);
  // Cleared first, so a failing call reports zero bytes read.
  if (done) *done = 0;
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  // Loops over short reads until n bytes arrive or read returns 0 at end of file. Reaching end of
  // file still returns TRUE, with the short count.
  while (total < n) {
    ssize_t r = ::read(fd, static_cast<char*>(buf) + total, n - total);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      SetLastError(kernel32::from_errno(errno));
      return FALSE;
    }
    if (r == 0) break;
    total += static_cast<DWORD>(r);
  }
  if (done) *done = total;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD done, LPOVERLAPPED) {
  int fd = fd_of(h);
  if (done) *done = 0;
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  while (total < n) {
    ssize_t r = ::write(fd, static_cast<const char*>(buf) + total, n - total);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      SetLastError(kernel32::from_errno(errno));
      // On failure, reports the bytes already written before the error.
      if (done) *done = total;
      return FALSE;
    }
    total += static_cast<DWORD>(r);
  }
  if (done) *done = total;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE h, LONG low, PLONG high, DWORD method) {
  int fd = fd_of(h);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With high, the offset is 64 bits: high 1 and low 0 give 4294967296. Without high, low is
  // sign-extended, so a negative value moves backward.
  int64_t off = high ? (static_cast<int64_t>(*high) << 32) | static_cast<uint32_t>(low) : low;
  // Any method other than FILE_BEGIN or FILE_CURRENT seeks from the end.
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off64_t r = lseek64(fd, off, whence);
  if (r < 0) {
    SetLastError(131 /* ERROR_NEGATIVE_SEEK */);
    return INVALID_SET_FILE_POINTER;
  }
  if (high) *high = static_cast<LONG>(r >> 32);
  // Cleared so a caller can tell a true low part of 0xFFFFFFFF from INVALID_SET_FILE_POINTER.
  SetLastError(0);
  return static_cast<DWORD>(r);
}

DWORD WINAPI GetFileSize(HANDLE h, LPDWORD high) {
  int fd = fd_of(h);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  // The upper 32 bits go to high; the return value is the low 32 bits only.
  if (high) *high = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  return static_cast<DWORD>(st.st_size);
}

BOOL WINAPI SetEndOfFile(HANDLE h) {
  int fd = fd_of(h);
  // Cuts or extends the file at the current position, as read from lseek64.
  off64_t pos = fd >= 0 ? lseek64(fd, 0, SEEK_CUR) : -1;
  if (pos < 0 || ftruncate64(fd, pos) != 0) {
    SetLastError(fd < 0 ? ERROR_INVALID_HANDLE : kernel32::from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE h) {
  int fd = fd_of(h);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // fsync fails with EINVAL on descriptors that cannot be synced, and this counts that as success.
  return fsync(fd) == 0 || errno == EINVAL;
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  // fail_if_exists picks CREATE_NEW, so an existing target fails with ERROR_FILE_EXISTS.
  HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                           0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Saved first because the CloseHandle call that follows may change the last error.
    DWORD e = GetLastError();
    CloseHandle(in);
    SetLastError(e);
    return FALSE;
  }
  // Copies in 64 KiB chunks on the stack. The loop ends when ReadFile returns 0 bytes or a write
  // fails.
  char buf[65536];
  DWORD n = 0;
  BOOL ok = TRUE;
  while (ok && ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0) ok = WriteFile(out, buf, n, &n, nullptr);
  DWORD e = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) {
    DeleteFileA(to);  // no partial copy left behind
    SetLastError(e);
  }
  return ok;
}

}  // extern "C"
