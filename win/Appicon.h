// The program's icon (resource 1) on its windows: the main window and every
// dialog of its own, and the system's message boxes and file dialogs, so
// that the title bar, the task bar and Alt+Tab show the program, not the
// system's default.
#pragma once

#include <windows.h>

// The icon at the size the system uses for it at the window's DPI (the
// small one in the title bar, the large one for Alt+Tab); null when the
// program has none.
HICON AppIcon(bool small, int dpi);
// Gives the window both sizes (WM_SETICON) for its DPI.
void GiveAppIcon(HWND window);

// While one lives, every window this thread activates gets the icon when it
// does: the system's message boxes and file dialogs, which the program does
// not make itself.
class TAppIconForSystemDialogs {
 public:
  TAppIconForSystemDialogs();
  ~TAppIconForSystemDialogs();
  TAppIconForSystemDialogs(const TAppIconForSystemDialogs&) = delete;
  TAppIconForSystemDialogs& operator=(const TAppIconForSystemDialogs&) = delete;

 private:
  HHOOK Hook;
};
