// The notification area's icons, as programs added them with Shell_NotifyIcon.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace deskd {

struct ShellState {
  struct Entry {
    uint32_t hwnd = 0, pid = 0, id = 0, callback = 0, icon = 0;
    std::string tip;
  };
  std::vector<Entry> icons;  // in the order they were added
};

}  // namespace deskd
