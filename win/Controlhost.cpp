/*
 * Registers one window class that every host shares, and routes its messages to the TControlHost
 * whose pointer was passed at creation. The pointer sits in GWLP_USERDATA from WM_NCCREATE until
 * the destructor clears it, and messages outside that span get only the default handling.
 * Notifications, commands, size and font changes from the controls inside go to the virtual hooks,
 * and colour requests are passed up to the parent.
 */
#include "win/Controlhost.h"

namespace {
constexpr const wchar_t* HostClass = L"QMSSControlHost";

void RegisterHostClass(WNDPROC proc) {
  // Registered once per process for every host; the flag is set after the call whatever
  // RegisterClassExW returns.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = HostClass;
  RegisterClassExW(&wc);
  registered = true;
}
}  // namespace

TControlHost::TControlHost(HWND parent, int left, int top, int width, int height) {
  RegisterHostClass(HostProc);
  // WS_EX_CONTROLPARENT: the dialog keys (Tab, arrows) reach the controls inside.
  Host = CreateWindowExW(WS_EX_CONTROLPARENT, HostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                         parent, nullptr, GetModuleHandleW(nullptr), this);
  // The host starts with the parent's font; a parent that reports none gets the stock GUI font
  // instead.
  CurrentFont = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0));
  if (!CurrentFont) CurrentFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // The window is created at zero size and moved here, because scaling needs the host's own DPI,
  // which can only be read once the window exists.
  SetBounds(left, top, width, height);
}

TControlHost::~TControlHost() {
  if (Host) {
    // Cleared first, so messages sent during DestroyWindow find no pointer and reach no virtual of
    // an object that is being destroyed.
    SetWindowLongPtrW(Host, GWLP_USERDATA, 0);
    DestroyWindow(Host);
  }
}

int TControlHost::Scaled(int pixels) const {
  const UINT dpi = Host ? GetDpiForWindow(Host) : 96;
  // GetDpiForWindow answers 0 for a window it cannot read, and 96 then leaves the value unscaled.
  // At 144 DPI, 10 becomes 15.
  return MulDiv(pixels, dpi ? static_cast<int>(dpi) : 96, 96);
}

void TControlHost::SetBounds(int left, int top, int width, int height) {
  MoveWindow(Host, Scaled(left), Scaled(top), Scaled(width), Scaled(height), TRUE);
}

void TControlHost::SetVisible(bool visible) { ShowWindow(Host, visible ? SW_SHOWNA : SW_HIDE); }

LRESULT CALLBACK TControlHost::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // lpCreateParams is the this passed to CreateWindowExW. It is stored before any later message,
    // so the switch below can reach the object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  auto* self = reinterpret_cast<TControlHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_NOTIFY:
        return self->OnNotify(reinterpret_cast<NMHDR*>(lParam));
      case WM_COMMAND:
        self->OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
      case WM_SIZE:
        self->OnResize(LOWORD(lParam), HIWORD(lParam));
        return 0;
      case WM_SETFONT:
        // Stored before OnFont runs, so Font() called inside OnFont already returns the new font.
        self->CurrentFont = reinterpret_cast<HFONT>(wParam);
        self->OnFont(self->CurrentFont);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self->CurrentFont);
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
        // The controls inside sit on the parent's surface: take its colours.
        return SendMessageW(GetParent(window), message, wParam, lParam);
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
