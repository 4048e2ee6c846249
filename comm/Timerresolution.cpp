#include "comm/Timerresolution.h"

#include <windows.h>
#include <timeapi.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> Holds{0};
std::atomic<bool> LastGranted{false};
std::once_flag Unthrottled;

// Windows 11 would otherwise drop the request while the window is minimised
// or covered. SetProcessInformation is looked up rather than linked: it is
// missing before Windows 8, and Wine may refuse this class (harmless: it has
// no such throttling).
void KeepTimerRequestsHonoured() {
  using TSetProcessInformation = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel) return;
  auto set = reinterpret_cast<TSetProcessInformation>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessInformation")));
  if (!set) return;
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  // Taking control of the flag and leaving it off: always honour the request.
  state.ControlMask = PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
  state.StateMask = 0;
  set(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
}

}  // namespace

TFineTimerHold::TFineTimerHold() {
  std::call_once(Unthrottled, KeepTimerRequestsHonoured);
  // Requests nest: each hold asks and gives back its own.
  Granted = timeBeginPeriod(FineTimerPeriodMs) == TIMERR_NOERROR;
  LastGranted = Granted;
  ++Holds;
}

TFineTimerHold::~TFineTimerHold() {
  if (Granted) timeEndPeriod(FineTimerPeriodMs);
  --Holds;
}

TFineTimerState FineTimerState() { return TFineTimerState{Holds.load(), LastGranted.load()}; }
