// Help, About: the modal box "About" with the program's facts (version,
// build, the system's controls, INI file, log file, COM ports) in a
// read-only text the technician can select and copy, and OK.
#pragma once

#include <windows.h>

#include <string>

#include "win/Controls.h"
#include "win/Dialogwindow.h"

class TFMain;

// The line that names the controls the app is drawn with and their version:
// "Win32 common controls 6 (side-by-side 6.0.2600.2982), its DllGetVersion
// 5.81" under Wine with the manifest in force; on Windows the DLL says
// 6.10; without the manifest only the DLL's own version (5.8x).
std::string ToolkitLine();

class TAboutBox {
 public:
  TAboutBox(HWND owner, const TFMain& main);

  HWND Handle() const { return Dialog.Handle(); }
  void RunModal() { Dialog.RunModal(); }

 private:
  TDialogWindow Dialog;
  TControls Controls;
};
