// The Win32 side of the hot-key benchmark, callable from code that does not
// include the Win32 headers.
#pragma once

#include <cstdint>

namespace keybench {

// Creates the window that receives the benchmark's keys and the "KarstHK"
// window the hook posts to, and loads the library; false on failure.
bool open_windows();
// Installs or removes the library's hook, as its client does.
bool set_hook(bool on);
// Takes the next key message of the key window off the queue, which runs the
// keyboard hooks in this thread. False when something else came.
bool take_key();
// What the hook is to post for one key event.
enum class Posted { nothing, launch, customer31 };
// Removes what the hook posted; true when it was exactly what was expected.
bool take_posted(Posted expected);
// The key window, for the server.
uint32_t key_window();
// Sets "APCustomer" as the camera installation does.
bool set_customer(uint32_t number);

}  // namespace keybench
