// Threads: a host thread runs the start routine and talks to the session
// server over a channel of its own. The server keeps the thread object, which
// its handle waits on; it is signaled when the routine returns or the thread
// calls ExitThread.
#define NOMINMAX
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "nt.h"
#include "windows.h"

namespace {

using proto::Req;

// What the new thread needs, and the hand-shake with its creator: the thread
// reports its id, then waits until its object exists (and, when created
// suspended, until ResumeThread).
struct Start {
  LPTHREAD_START_ROUTINE fn = nullptr;
  LPVOID arg = nullptr;
  std::mutex m;
  std::condition_variable cv;
  DWORD tid = 0;
  enum { kWaiting, kRun, kCancel } go = kWaiting;
};

std::mutex g_lock;
std::map<uint32_t, std::shared_ptr<Start>> g_suspended;  // by handle, until resumed

uint32_t handle_value(HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

void release(Start& s, decltype(Start::go) go) {
  std::lock_guard l(s.m);
  s.go = go;
  s.cv.notify_all();
}

void* thread_main(void* p) {
  std::shared_ptr<Start> s = *static_cast<std::shared_ptr<Start>*>(p);
  delete static_cast<std::shared_ptr<Start>*>(p);
  {
    std::unique_lock l(s->m);
    s->tid = static_cast<DWORD>(syscall(SYS_gettid));
    s->cv.notify_all();
    s->cv.wait(l, [&] { return s->go != Start::kWaiting; });
    if (s->go == Start::kCancel) return nullptr;
  }
  DWORD code = s->fn(s->arg);
  nt::call<Req::thread_exit>({code});
  return nullptr;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack, LPTHREAD_START_ROUTINE fn, LPVOID arg,
                           DWORD flags, LPDWORD tid) {
  if (!fn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_shared<Start>();
  s->fn = fn;
  s->arg = arg;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t size = 0;
  if (stack && pthread_attr_getstacksize(&attr, &size) == 0 && stack > size)
    pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  auto* arg_copy = new std::shared_ptr<Start>(s);
  int rc = pthread_create(&thread, &attr, thread_main, arg_copy);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg_copy;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock l(s->m);
    s->cv.wait(l, [&] { return s->tid != 0; });
  }
  proto::create_thread_rep p;
  if (!nt::call<Req::create_thread>({s->tid}, p)) {
    release(*s, Start::kCancel);
    return nullptr;
  }
  if (tid) *tid = s->tid;
  if (flags & CREATE_SUSPENDED) {
    std::lock_guard l(g_lock);
    g_suspended[p.handle] = s;
  } else {
    release(*s, Start::kRun);
  }
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(p.handle));
}

DWORD WINAPI ResumeThread(HANDLE h) {
  std::shared_ptr<Start> s;
  {
    std::lock_guard l(g_lock);
    auto it = g_suspended.find(handle_value(h));
    if (it != g_suspended.end()) {
      s = it->second;
      g_suspended.erase(it);
    }
  }
  if (s) {
    release(*s, Start::kRun);
    return 1;  // the suspend count it had
  }
  proto::thread_info_rep p;
  if (!nt::call<Req::thread_info>({handle_value(h)}, p)) return static_cast<DWORD>(-1);
  return 0;
}

void WINAPI ExitThread(DWORD code) {
  nt::call<Req::thread_exit>({code});
  pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code) {
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  proto::thread_info_rep p;
  if (!nt::call<Req::thread_info>({handle_value(h)}, p)) return FALSE;
  *code = p.exit_code;
  return TRUE;
}

HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(-2); }

}  // extern "C"
