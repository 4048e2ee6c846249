// Program start of the Windows desktop app: the system's controls and
// dialogs, the main window (whose creation starts the first worker
// thread, with the hidden closing dialog), then the start flag that lets
// the worker step, and the message loop. An exception that escapes the
// start is shown with the application's title, and the program ends.
#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "comm/Commthrd.h"
#include "desk/Mainform.h"
#include "win/Mainform.h"
#include "win/Windialogs.h"
#include "win/Winhostloop.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  // The manifest says so too; a copy of the program without it still
  // draws sharp on a screen of more than 96 DPI.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  static TWinDialogs dialogs;
  SetHostDialogs(&dialogs);
  try {
    TFMainVCL main(AppHostLoop());
    ApplicationStarted = true;
    main.Show(showCommand);
    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
      if (main.PreTranslate(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
  } catch (const TStartRefused&) {
    // A second window in this folder, and the user said No.
    return 0;
  } catch (const std::exception& error) {
    MessageBoxA(nullptr, error.what(), TFMain::ApplicationTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 1;
  }
}
