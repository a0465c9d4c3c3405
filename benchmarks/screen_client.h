// The Win32 side of the screen and mouse figures: a window of the benchmark's
// own process on the screen, which the mouse clicks and which paints itself.
#pragma once

namespace bench {

// Where the target window lies on the screen.
inline constexpr int kTargetLeft = 200, kTargetTop = 150, kTargetWidth = 320, kTargetHeight = 240;

// Shows the target window; false when it cannot be made.
bool show_target();
// Handles this thread's messages until the target's window procedure has had
// a WM_LBUTTONUP; false when the queue ends first.
bool wait_button_up();
// Paints the whole target again in another colour, and returns once the
// server has had what it drew.
bool repaint_target();

}  // namespace bench
