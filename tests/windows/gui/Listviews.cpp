/*
 * Makes one shared test window the first time a TTestWindow is built, and reuses it for every
 * later one. Each instance serves waiting messages when it is made and when it goes. The read-back
 * helpers ask the native controls themselves, through list view messages, window text and a forced
 * repaint, and pass wide text through WideToLatin1. A list view that asks its owner for text gets
 * that owner's answer, because the message is sent while this thread serves the owner.
 */
#include "tests/windows/gui/Listviews.h"

#include <commctrl.h>

#include <vector>

#include "win/Wintext.h"

TTestWindow::TTestWindow() {
  // One window for every test: Wine waits up to 2 s for a window manager to
  // take a shown top-level window down, and Xvfb has none.
  static HWND shared = [] {
    // List views and progress bars can be created only after their classes are registered here.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"QMSSListTestWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"QMSSListTestWindow", L"test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                  1100, 760, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The window is shown so that child controls really paint for PaintedPixel. SW_SHOWNOACTIVATE
    // keeps it from taking focus.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
  }();
  Window = shared;
  // Serves paints and notifications left by earlier controls before the test begins.
  PumpMessages();
}

TTestWindow::~TTestWindow() { PumpMessages(); }

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::string ListViewText(HWND list, int item, int subItem) {
  std::vector<wchar_t> buffer(1024);
  LVITEMW lv = {};
  lv.iSubItem = subItem;
  lv.pszText = buffer.data();
  lv.cchTextMax = static_cast<int>(buffer.size());
  // The return value is the number of characters copied, so embedded text is cut at 1023
  // characters. pszText is read back rather than buffer, because the control may point it
  // elsewhere.
  const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
  return WideToLatin1(std::wstring(lv.pszText, n));
}

std::string ListViewColumnText(HWND list, int column) {
  std::vector<wchar_t> buffer(256);
  LVCOLUMNW c = {};
  c.mask = LVCF_TEXT;
  c.pszText = buffer.data();
  c.cchTextMax = static_cast<int>(buffer.size());
  // A zero return means no such column. The marker text keeps that case apart from an empty
  // header.
  if (!SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&c))) return "<no column>";
  return WideToLatin1(c.pszText);
}

int ListViewColumnWidth(HWND list, int column) { return ListView_GetColumnWidth(list, column); }

int ListViewItemCount(HWND list) { return ListView_GetItemCount(list); }

std::string WindowText(HWND window) {
  // The extra character makes room for the terminating NUL. resize then keeps only the characters
  // actually copied.
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return WideToLatin1(text);
}

COLORREF PaintedPixel(HWND window, int x, int y) {
  // RDW_UPDATENOW paints at once, so GetPixel reads the state just set and not a stale frame.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}
