// The keyboard and the cursor: global keyboard hooks, which run in the
// process that receives the key (their library loaded into it as Windows
// does), character messages, the key state and the cursor position.
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "keyboard.h"
#include "user32.h"

#include "../kernel32/exports.h"

namespace user32 {
namespace {

using proto::Req;

// The procedures of hooks resolved in this process, by hook handle. Hooks
// set here are known at once; others once their library is loaded.
std::mutex g_hooks_lock;
std::map<uint32_t, HOOKPROC>& hook_procs() {
  static std::map<uint32_t, HOOKPROC> m;
  return m;
}

HOOKPROC resolve(const proto::HookInfo& h) {
  {
    std::lock_guard g(g_hooks_lock);
    auto it = hook_procs().find(h.hook);
    if (it != hook_procs().end()) return it->second;
  }
  // The library stays loaded while the hook lives, as on Windows. A library
  // that cannot be loaded skips its hook; the key goes on.
  HMODULE m = LoadLibraryA(h.module.c_str());
  if (!m) return nullptr;
  HOOKPROC proc = nullptr;
  if (!h.proc_name.empty())
    // Through the generic function type, which converts to any other.
    proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(m, h.proc_name.c_str())));
  else
    proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<uintptr_t>(m) + h.offset);
  if (!proc) {
    FreeLibrary(m);
    return nullptr;
  }
  std::lock_guard g(g_hooks_lock);
  hook_procs()[h.hook] = proc;
  return proc;
}

// The chain being called on this thread, for CallNextHookEx.
struct Chain {
  const std::vector<HOOKPROC>* procs = nullptr;
  size_t index = 0;
};
thread_local Chain t_chain;

// Runs a chain, most recent hook first.
LRESULT run_chain(const std::vector<proto::HookInfo>& hooks, int code, WPARAM wp, LPARAM lp) {
  std::vector<HOOKPROC> procs;
  for (const auto& h : hooks)
    if (HOOKPROC proc = resolve(h)) procs.push_back(proc);
  if (procs.empty()) return 0;
  Chain saved = t_chain;
  t_chain = {&procs, 0};
  LRESULT r = procs[0](code, wp, lp);
  t_chain = saved;
  return r;
}

// The CBT hooks a thread runs are asked for again only when they may have
// changed: hooks set or removed in this process, or a new count of the
// machine's hooks seen with the thread's messages.
std::atomic<uint32_t> g_local_hook_changes{0};
struct CbtCache {
  bool valid = false;
  uint32_t serial = 0, local = 0;
  std::vector<proto::HookInfo> hooks;
};
thread_local CbtCache t_cbt;
thread_local uint32_t t_hooks_serial = 0;  // the machine's, as the thread last heard it

// The keys as this thread has read them from its queue. GetKeyState answers
// from it, as on Windows, so a key read after its modifier was released
// still sees the modifier that was down with it. A key the thread has not
// read yet answers from the keyboard itself.
struct ThreadKeys {
  bool seen[256] = {};
  bool down[256] = {};
};
thread_local ThreadKeys t_keys;

void note_key(const MSG& msg) {
  bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  if (!down && msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP) return;
  UINT vk = static_cast<UINT>(msg.wParam) & 0xFF;
  t_keys.seen[vk] = true;
  t_keys.down[vk] = down;
  // VK_LSHIFT to VK_RMENU: the generic modifier stands for both of its keys.
  UINT generic = vk == 0xA0 || vk == 0xA1 ? VK_SHIFT : vk == 0xA2 || vk == 0xA3 ? VK_CONTROL
                 : vk == 0xA4 || vk == 0xA5 ? VK_MENU : 0;
  if (generic) {
    t_keys.seen[generic] = true;
    t_keys.down[generic] = down;
  }
}

// The character of a key on the machine's keyboard layout.
char character_of(UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool caps = (GetKeyState(0x14 /* VK_CAPITAL */) & 1) != 0;
  // Ctrl with Alt is AltGr, which adds nothing on this layout.
  bool ctrl = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
  return vk <= 0xFF ? rtl::char_of_key(static_cast<uint8_t>(vk), shift, caps, ctrl) : 0;
}

}  // namespace

bool keyboard_hooks(const MSG& msg, bool remove) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return true;
  if (remove) note_key(msg);
  proto::hook_list_rep p;
  if (!nt::call<Req::hook_list>({WH_KEYBOARD}, p) || p.hooks.empty()) return true;
  LRESULT r = run_chain(p.hooks, remove ? HC_ACTION : HC_NOREMOVE, msg.wParam, msg.lParam);
  // A hook that returns nonzero keeps the key from the window.
  return !(remove && r != 0);
}

void hooks_serial_seen(uint32_t serial) { t_hooks_serial = serial; }

bool cbt_refuses(int code, WPARAM wp, LPARAM lp) {
  CbtCache& c = t_cbt;
  uint32_t local = g_local_hook_changes.load();
  if (!c.valid || c.serial != t_hooks_serial || c.local != local) {
    proto::hook_list_rep p;
    if (!nt::call<Req::hook_list>({WH_CBT}, p)) return false;
    c.hooks = std::move(p.hooks);
    c.serial = t_hooks_serial = p.serial;
    c.local = local;
    c.valid = true;
  }
  if (c.hooks.empty()) return false;
  std::vector<proto::HookInfo> hooks = c.hooks;  // a hook may change them while it runs
  return run_chain(hooks, code, wp, lp) != 0;
}

}  // namespace user32

using namespace user32;

extern "C" {

HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD tid) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!module && tid == 0) {
    SetLastError(ERROR_HOOK_NEEDS_HMOD);
    return nullptr;
  }
  proto::hook_set_req q;
  q.id = static_cast<uint32_t>(id);
  q.tid = tid;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  q.module = path;
  q.offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(proc) - reinterpret_cast<uintptr_t>(module));
  // Other processes find the procedure by its exported name when it has one.
  q.proc_name = exports::name_of(module, reinterpret_cast<const void*>(proc));
  proto::hook_set_rep p;
  if (!nt::call<Req::hook_set>(q, p)) return nullptr;
  {
    std::lock_guard g(g_hooks_lock);
    hook_procs()[p.hook] = proc;
  }
  ++g_local_hook_changes;
  return reinterpret_cast<HHOOK>(static_cast<uintptr_t>(p.hook));
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
  uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hook));
  if (!nt::call<Req::hook_remove>({h})) return FALSE;
  {
    std::lock_guard g(g_hooks_lock);
    hook_procs().erase(h);
  }
  ++g_local_hook_changes;
  return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK, int code, WPARAM wp, LPARAM lp) {
  // The handle is not needed to find the next hook: the chain being run is
  // the thread's own.
  Chain& c = t_chain;
  if (!c.procs || c.index + 1 >= c.procs->size()) return 0;
  ++c.index;
  return (*c.procs)[c.index](code, wp, lp);
}

BOOL WINAPI TranslateMessage(const MSG* m) {
  if (!m) return FALSE;
  switch (m->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (char ch = character_of(static_cast<UINT>(m->wParam)))
        PostMessageA(m->hwnd, m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     static_cast<unsigned char>(ch), m->lParam);
      return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
  }
  return FALSE;
}

SHORT WINAPI GetKeyState(int vk) {
  proto::key_state_rep p;
  if (!nt::call<Req::key_state>({static_cast<uint32_t>(vk)}, p)) return 0;
  UINT k = static_cast<UINT>(vk) & 0xFF;
  bool down = t_keys.seen[k] ? t_keys.down[k] : p.down;
  return static_cast<SHORT>((down ? 0x8000 : 0) | (p.toggled ? 1 : 0));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  proto::key_state_rep p;
  if (!nt::call<Req::key_state>({static_cast<uint32_t>(vk)}, p)) return 0;
  return static_cast<SHORT>(p.down ? 0x8000 : 0);
}

BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (!pt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  proto::cursor_get_rep p;
  if (!nt::call<Req::cursor_get>({}, p)) return FALSE;
  *pt = {p.x, p.y};
  return TRUE;
}


}  // extern "C"
