// A dialog window of the app: a caption, a fixed dialog border, a client
// area of design size scaled to the DPI, and the font it lends the
// controls on it (WM_GETFONT). It is shown modeless (Show, Hide) or
// modally to its owner (RunModal until EndModal), centred on the screen as
// the forms are (CentredOnScreen).
#pragma once

#include <windows.h>

#include <functional>

class TControls;

class TDialogWindow {
 public:
  // font is the window's from then on; systemButtons: the title bar's
  // close button.
  TDialogWindow(HWND owner, const char* caption, int clientWidth, int clientHeight, HFONT font, bool systemButtons);
  ~TDialogWindow();
  TDialogWindow(const TDialogWindow&) = delete;
  TDialogWindow& operator=(const TDialogWindow&) = delete;

  HWND Handle() const { return Window; }
  int Dpi() const { return WindowDpiValue; }
  HFONT Font() const { return OwnFont; }

  // Sized for its client area and placed in the primary monitor's work
  // area (PlacedInWorkArea), shrunk where it would not fit, though not below
  // a client area of minClientWidth by minClientHeight (design pixels).
  void Place(int minClientWidth, int minClientHeight);

  void Show();
  void Hide();
  // Disables the owner, shows the window and serves messages until
  // EndModal (or the program's end); then the owner is enabled again and
  // the window hidden.
  void RunModal();
  void EndModal() { Ended = true; }

  // WM_COMMAND of the window itself: IDCANCEL (Escape, the close button)
  // and IDOK (Enter) from the dialog keys.
  std::function<void(int command)> OnCommand;
  // The controls made on the window itself (not owned), which get their
  // WM_COMMAND.
  TControls* Controls = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Owner;
  HWND Window = nullptr;
  int ClientWidth, ClientHeight;  // design pixels
  HFONT OwnFont;
  int WindowDpiValue = 96;
  bool Ended = false;
};
