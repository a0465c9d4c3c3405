// The nested message loop that modal dialogs, popup menus, message boxes and
// the file dialogs run: the same thread queue as the program's own loop, so
// timers, posted and sent messages keep being handled while it runs.
#include "user32.h"

namespace user32 {

bool modal_loop(const std::function<bool()>& done, const std::function<bool(MSG&)>& filter,
                const std::function<void()>& idle) {
  MSG m;
  while (!done()) {
    // Each time the queue runs dry, the loop's owner hears of it before the wait.
    if (idle && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      idle();
      if (done()) break;
    }
    int r = GetMessageA(&m, nullptr, 0, 0);
    if (r == 0) {
      // The program's own loop must see the quit request too; no window of
      // the modal one is handed WM_QUIT.
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    if (r < 0) return false;
    if (m.message == WM_NULL && !m.hwnd) continue;  // a wake-up
    if (filter && filter(m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return true;
}

void wake_modal_loop() { PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0); }

}  // namespace user32
