// Pumping the host thread's events in tests until something has happened.
#pragma once

#include <chrono>
#include <functional>

#include "core/Eventloop.h"

// The host loop of the tests' hosts (the main thread's). The widget tests'
// main window runs on Qt's loop instead, which their main serves through a
// TExtraPump: the helpers below serve both.
TEventLoop& TestHostLoop();

// While one lives, RunUntil and RunFor call serve on every pass as well: a
// host with a loop of its own (on a fake clock, or Qt's) serves that loop
// there. Main thread only.
class TExtraPump {
 public:
  explicit TExtraPump(std::function<void()> serve);
  ~TExtraPump();
  TExtraPump(const TExtraPump&) = delete;
  TExtraPump& operator=(const TExtraPump&) = delete;

 private:
  std::function<void()> Serve;
};

class TFakeClock;

// While one lives, RunUntil goes by clock instead of real time: a wait gives
// up once the fake time has moved on by its time-out (and StillFor has
// passed in real time), or once it has served
// StillPasses passes (and StillFor) without the clock moving (nothing moves it any more:
// the test is stuck). A hung test on a fake clock then ends in a moment, not
// after its time-out in real time. A fixture on a fake clock holds one (the
// scripted port factory and the fake-clock host loop do). Main thread only.
class TWaitsByClock {
 public:
  explicit TWaitsByClock(TFakeClock& clock);
  ~TWaitsByClock();
  TWaitsByClock(const TWaitsByClock&) = delete;
  TWaitsByClock& operator=(const TWaitsByClock&) = delete;

  // Far more passes than the steps between two moves of the clock (a step
  // writes, the next waits for the answer and moves the clock), and counted
  // in passes, so that a loaded machine does not make a wait give up early.
  static constexpr int StillPasses = 5000;
  // And as long in real time at the least: a worker thread starved by a
  // loaded machine (ctest -j8 on two cores) may stand still for a while.
  static constexpr std::chrono::seconds StillFor{3};

 private:
  TFakeClock& Watched;
};

// Processes events until pred() is true or timeoutMs passed (in fake time
// while a TWaitsByClock lives); returns pred().
bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
// Processes events for about ms milliseconds.
void RunFor(int ms);
