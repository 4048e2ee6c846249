// The system timer at 1 ms while a serial port is open (Windows).
//
// Windows wakes sleeping threads and ends wait time-outs on its timer tick,
// 15.6 ms by default. A download sleeps 1 ms after every step of the worker
// (about 17 steps per K7310 block) and polls the port with short read
// time-outs: at the default tick each of these costs a whole tick, and a
// download takes several times as long as on Linux. timeBeginPeriod(1) asks
// for a 1 ms tick; since Windows 10 2004 it holds for the asking process
// only, and Windows 11 ignores it for a window that is minimised or hidden
// unless the process opts out of that throttling (SetProcessInformation,
// ProcessPowerThrottling), which the first hold does: a technician minimises
// the window during a long download. A finer tick costs power, so it is
// asked for only while a port is open and given back when the last one
// closes (timeEndPeriod with the same period, as the two must match).
//
// The Win32 port takes a hold when it opens and drops it when it closes, so
// both Windows programs (qmss.exe and the desktop app) ask for it alike.
#pragma once

// The timer period asked for, in milliseconds.
constexpr unsigned FineTimerPeriodMs = 1;

// One hold on the 1 ms timer: asked for when made, given back when destroyed.
class TFineTimerHold {
 public:
  TFineTimerHold();
  ~TFineTimerHold();
  TFineTimerHold(const TFineTimerHold&) = delete;
  TFineTimerHold& operator=(const TFineTimerHold&) = delete;

 private:
  bool Granted = false;  // whether the system took this request (it is given back only then)
};

// What the tests see: the holds of this process now, and whether the system
// granted the last request.
struct TFineTimerState {
  int Holds = 0;
  bool Granted = false;
};
TFineTimerState FineTimerState();
