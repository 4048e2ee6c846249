/*
 * Registers one window class on first use and makes each dialog a popup whose window procedure
 * finds its object through the user data stored at WM_NCCREATE. The constructor creates the window
 * hidden at zero size, reads its DPI and calls Place, which sizes the outer frame for the design
 * client area scaled to that DPI and puts it in the primary monitor's work area. WM_COMMAND goes
 * first to the attached Controls, and only what they do not take reaches OnCommand. RunModal
 * serves its own message loop until EndModal sets Ended. The destructor clears the user data
 * before destroying the window, so messages sent during destruction find no object.
 */
#include "win/Dialogwindow.h"

#include <stdexcept>
#include <string>

#include "desk/Windowplace.h"
#include "win/Appicon.h"
#include "win/Controls.h"
#include "win/Dpi.h"
#include "win/Showexception.h"

namespace {
constexpr const char* DialogClass = "QmssDialog";
}  // namespace

TDialogWindow::TDialogWindow(HWND owner, const char* caption, int clientWidth, int clientHeight, HFONT font,
                             bool systemButtons)
    : Owner(owner), ClientWidth(clientWidth), ClientHeight(clientHeight), OwnFont(font) {
  // Registered at the first dialog made; the static keeps the atom for every later one.
  static const ATOM windowClass = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = WindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = DialogClass;
    return RegisterClassA(&c);
  }();
  // A fixed dialog border, no sizing, no minimise or maximise buttons.
  const DWORD style = WS_POPUP | WS_CAPTION | (systemButtons ? WS_SYSMENU : 0);
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  // Passing this as the creation parameter lets WindowProc store the object at WM_NCCREATE. The
  // size is 0 x 0 because Place sizes the window once the DPI is known.
  Window = CreateWindowExA(exStyle, MAKEINTATOM(windowClass), caption, style, 0, 0, 0, 0, owner, nullptr,
                           GetModuleHandleA(nullptr), this);
  if (!Window)
    throw std::runtime_error(std::string("the dialog \"") + caption + "\" could not be made (error " +
                             std::to_string(GetLastError()) + ")");
  // Place scales with this value, read once from the made window.
  WindowDpiValue = WindowDpi(Window);
  GiveAppIcon(Window);
  // With a minimum of 0 x 0, this first placement may shrink the window freely to fit. A form
  // dialog calls Place again with its controls' extent.
  Place(0, 0);
}

void TDialogWindow::Place(int minClientWidth, int minClientHeight) {
  // The styles are read back from the window so the frame added around the client area matches the
  // styles in force.
  const auto style = static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(Window, GWL_EXSTYLE));
  const int dpi = WindowDpiValue;
  // At 144 DPI a client area of 862 x 606 design pixels becomes 1293 x 909 device pixels before
  // the frame is added.
  const SIZE size = WindowSizeForClient(ScaleToDpi(ClientWidth, dpi), ScaleToDpi(ClientHeight, dpi), style, exStyle,
                                        false, dpi);
  const SIZE least = WindowSizeForClient(ScaleToDpi(minClientWidth, dpi), ScaleToDpi(minClientHeight, dpi), style,
                                         exStyle, false, dpi);
  // The primary monitor's, as the forms centre on the screen.
  const TScreenRect place = PlacedInWorkArea(WorkAreaOf(nullptr), size.cx, size.cy, least.cx, least.cy);
  SetWindowPos(Window, nullptr, place.Left, place.Top, place.Width, place.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TDialogWindow::~TDialogWindow() {
  // Cleared first: messages sent while the window is destroyed then go straight to DefWindowProcA.
  SetWindowLongPtrA(Window, GWLP_USERDATA, 0);
  DestroyWindow(Window);
  // The font is deleted only after the window that handed it out through WM_GETFONT is gone.
  if (OwnFont) DeleteObject(OwnFont);
}

LRESULT CALLBACK TDialogWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_NCCREATE find no object and get the default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TDialogWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self->OwnFont);
      case WM_CLOSE:
        // The title bar's close button is Escape.
        Guarded([&] {
          if (self->OnCommand) self->OnCommand(IDCANCEL);
        });
        return 0;
      case WM_COMMAND:
        // A nonzero lParam is a control's notification. When the controls take it, the dialog
        // stops there.
        if (lParam != 0 && self->Controls) {
          bool done = false;
          Guarded([&] { done = self->Controls->Command(wParam, lParam); });
          if (done) return 0;
        }
        // A zero lParam is a menu or accelerator command. Of the control commands, only IDOK and
        // IDCANCEL reach OnCommand; the rest fall to DefWindowProcA.
        if (lParam == 0 || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
          Guarded([&] {
            if (self->OnCommand) self->OnCommand(LOWORD(wParam));
          });
          return 0;
        }
        break;
      default:
        break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TDialogWindow::Show() {
  ShowWindow(Window, SW_SHOWNORMAL);
  // Drawn now: the program may be busy until the window goes again.
  UpdateWindow(Window);
}

void TDialogWindow::Hide() { ShowWindow(Window, SW_HIDE); }

void TDialogWindow::RunModal() {
  Ended = false;
  // Only an owner that was enabled is enabled again afterwards, so a nested modal loop does not
  // enable an owner that an outer loop disabled.
  const bool ownerWasEnabled = Owner && IsWindowEnabled(Owner);
  if (ownerWasEnabled) EnableWindow(Owner, FALSE);
  Show();
  SetForegroundWindow(Window);
  MSG msg;
  while (!Ended) {
    // GetMessageA returns 0 for WM_QUIT and -1 on failure.
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program ends: the quit goes on to the outer loop.
      PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 1);
      break;
    }
    // The filter is null, so the messages of every window of the thread are served and the owner
    // keeps painting. Tab, Enter and Escape go to the dialog first.
    if (IsDialogMessageA(Window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The owner first: it takes the activation back when the dialog hides.
  if (ownerWasEnabled) EnableWindow(Owner, TRUE);
  Hide();
  // Activation is handed back explicitly, since the hidden dialog no longer holds it.
  if (Owner) SetActiveWindow(Owner);
}
