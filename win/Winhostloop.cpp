#include "win/Winhostloop.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "win/Showexception.h"

namespace {

constexpr UINT WM_POSTEDCALL = WM_APP + 1;
constexpr const char* LoopWindowClass = "QmssHostLoop";
// Above every id StartTimer hands out.
constexpr UINT_PTR StrayCallTimerId = ~static_cast<UINT_PTR>(0);
// How soon a call whose message went astray still runs.
constexpr UINT StrayCallCheckMs = 50;

}  // namespace

TWinHostLoop::TWinHostLoop() : HostThread(GetCurrentThreadId()) {
  static const ATOM windowClass = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = WindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = LoopWindowClass;
    return RegisterClassA(&c);
  }();
  Window = CreateWindowExA(0, MAKEINTATOM(windowClass), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!Window)
    throw std::runtime_error("the host loop's window could not be made (error " + std::to_string(GetLastError()) +
                             ")");
  SetWindowLongPtrA(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Under Wine a posted call's message was seen to vanish while the main
  // window closed after a message box; the worker then waited for ever on
  // a call that never ran. A timer's message cannot be lost that way (the
  // system makes it when the queue is read), so it serves what is left.
  SetTimer(Window, StrayCallTimerId, StrayCallCheckMs, nullptr);
}

TWinHostLoop::~TWinHostLoop() {
  KillTimer(Window, StrayCallTimerId);
  for (const auto& [id, fn] : Timers) KillTimer(Window, static_cast<UINT_PTR>(id));
  SetWindowLongPtrA(Window, GWLP_USERDATA, 0);
  DestroyWindow(Window);
}

LRESULT CALLBACK TWinHostLoop::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* loop = reinterpret_cast<TWinHostLoop*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // A call or timer that fails is shown as any handler's failure is, and
  // the loop goes on.
  if (loop && message == WM_POSTEDCALL) {
    Guarded([loop] { loop->RunOnePosted(); });
    return 0;
  }
  if (loop && message == WM_TIMER && wParam == StrayCallTimerId) {
    Guarded([loop] { loop->RunStrayCalls(); });
    return 0;
  }
  if (loop && message == WM_TIMER) {
    Guarded([loop, wParam] { loop->RunTimer(static_cast<uint64_t>(wParam)); });
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TWinHostLoop::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(Lock);
  Posted.push_back(std::move(fn));
  if (MessageQueued) return;
  MessageQueued = PostMessageA(Window, WM_POSTEDCALL, 0, 0) != FALSE;
}

void TWinHostLoop::RunOnePosted() {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(Lock);
    MessageQueued = false;
    if (Posted.empty()) return;
    fn = std::move(Posted.front());
    Posted.pop_front();
    if (!Posted.empty()) MessageQueued = PostMessageA(Window, WM_POSTEDCALL, 0, 0) != FALSE;
  }
  fn();
}

void TWinHostLoop::RunStrayCalls() {
  {
    std::lock_guard<std::mutex> lock(Lock);
    if (Posted.empty()) return;
  }
  RunOnePosted();
}

uint64_t TWinHostLoop::StartTimer(int milliseconds, std::function<void()> fn) {
  const uint64_t id = ++LastTimerId;
  // The system makes anything below 10 ms into 10 ms (USER_TIMER_MINIMUM).
  if (!SetTimer(Window, static_cast<UINT_PTR>(id), static_cast<UINT>(std::max(milliseconds, 0)), nullptr))
    throw std::runtime_error("the system gave no timer (error " + std::to_string(GetLastError()) + ")");
  Timers.emplace(id, std::move(fn));
  return id;
}

void TWinHostLoop::CancelTimer(uint64_t id) {
  const auto found = Timers.find(id);
  if (found == Timers.end()) return;
  KillTimer(Window, static_cast<UINT_PTR>(id));
  Timers.erase(found);
}

void TWinHostLoop::RunTimer(uint64_t id) {
  // A system timer repeats: stopped before the call, which may start timers.
  KillTimer(Window, static_cast<UINT_PTR>(id));
  const auto found = Timers.find(id);
  if (found == Timers.end()) return;
  std::function<void()> fn = std::move(found->second);
  Timers.erase(found);
  fn();
}

bool TWinHostLoop::ServeWaiting() {
  bool served = false;
  MSG msg;
  // This window's messages only: the user's input and the other windows
  // wait for the message loop.
  while (PeekMessageA(&msg, Window, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&msg);
    served = true;
  }
  return served;
}

void TWinHostLoop::ProcessPending(int milliseconds) {
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
  while (!ServeWaiting()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    // Wakes for a message posted or a timer due since the look above;
    // messages of other windows already waiting do not wake it again (that
    // would spin until the time is up).
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(until - now), QS_POSTMESSAGE | QS_TIMER, 0);
  }
}

TWinHostLoop& AppHostLoop() {
  static TWinHostLoop* loop = new TWinHostLoop;
  return *loop;
}
