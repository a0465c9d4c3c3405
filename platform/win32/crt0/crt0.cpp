// The start-up code of a windowed program: the C runtime calls main, which
// hands over to the program's WinMain as the Windows loader would.
#include "windows.h"

int main() {
  // Skip the program name in the command line, quoted or not.
  LPSTR cmd = GetCommandLineA();
  if (*cmd == '"') {
    ++cmd;
    while (*cmd && *cmd != '"') ++cmd;
    if (*cmd == '"') ++cmd;
  } else {
    while (*cmd && *cmd != ' ' && *cmd != '\t') ++cmd;
  }
  while (*cmd == ' ' || *cmd == '\t') ++cmd;
  return WinMain(GetModuleHandleA(nullptr), nullptr, cmd, 10 /* SW_SHOWDEFAULT */);
}
