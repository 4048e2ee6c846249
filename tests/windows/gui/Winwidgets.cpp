/*
 * Win32 helpers that let widget tests act and read back as a user would. Controls are found by
 * name. Actions send the same messages the system would send, so the parent's handlers run. A test
 * window hands WM_COMMAND to a TControls reached through its user data. A waiting helper keeps
 * checking for a window from the running host loop.
 */
#include "tests/windows/gui/Winwidgets.h"

#include <stdexcept>
#include <string>

#include "core/Hostloop.h"
#include "win/Controls.h"

HWND Control(HWND parent, const std::string& name) {
  HWND found = FindControl(parent, name);
  if (!found) throw std::runtime_error("no control named " + name);
  return found;
}

std::string TextOf(HWND window) {
  // The buffer holds the text plus its terminating nul. The resize keeps only the characters
  // copied, so empty text gives an empty string.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsShown(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

bool IsEnabledWindow(HWND window) { return IsWindowEnabled(window) != FALSE; }

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::string text(static_cast<size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
    text.resize(static_cast<size_t>(SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(text);
  }
  return items;
}

int ComboIndex(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }

RECT BoundsInParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // The RECT is read as two POINTs, so both corners move from screen coordinates into the parent's
  // client coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

void Pick(HWND combo, int index) {
  // CB_SETCURSEL by itself does not notify the parent, so the CBN_SELCHANGE is sent by hand, with
  // the control's id and handle.
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

// A high word of 0 and an lParam of 0 mark the command as coming from a menu.
void ChooseCommand(HWND window, int commandId) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(commandId, 0), 0); }

namespace {

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // The user data is the TControls** given to MakeTestWindow. It is read on each message, so
    // *controls may be set after the window exists; while it is null, commands go to
    // DefWindowProcA.
    auto** controls = reinterpret_cast<TControls**>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (controls && *controls && (*controls)->Command(wParam, lParam)) return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND MakeTestWindow(TControls** controls, int width, int height) {
  // The class is registered once per process, on the first call.
  static const ATOM windowClass = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = TestWindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = "QmssTestWindow";
    return RegisterClassA(&c);
  }();
  HWND window = CreateWindowExA(0, MAKEINTATOM(windowClass), "test", WS_OVERLAPPEDWINDOW, 0, 0, width,
                                height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) throw std::runtime_error("no test window (error " + std::to_string(GetLastError()) + ")");
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controls));
  return window;
}

void WhenWindowAppears(THostLoop& loop, const char* windowClass, const char* title, std::function<void(HWND)> action,
                       int timeoutMs) {
  constexpr int PollMs = 20;
  if (HWND window = FindWindowA(windowClass, title)) {
    action(window);
    return;
  }
  if (timeoutMs <= 0) return;
  // Each attempt that finds no window schedules another one with PollMs less to wait. With the
  // default of 10000, that is at most 500 retries after the first check. The loop is captured by
  // reference, so it must outlive the wait.
  loop.StartTimer(PollMs, [&loop, windowClass, title, action, timeoutMs] {
    WhenWindowAppears(loop, windowClass, title, action, timeoutMs - PollMs);
  });
}
