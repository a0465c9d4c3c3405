// The Win32 side of the message benchmark, kept apart from the host code.
#pragma once

namespace bench {
// Creates this process's window and finds the echo window (waits for it up
// to about five seconds of real time). False when it never appears.
bool connect_echo();
// One posted ping answered by a posted pong.
bool post_round_trip();
// One cross-process SendMessageA.
bool send_round_trip();
// Asks the echo window to close.
void close_echo();
}  // namespace bench
