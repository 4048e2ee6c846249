// Pumping the host thread's events in tests until something has happened.
#pragma once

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

// Processes events until pred() is true or timeoutMs passed; returns pred().
bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
// Processes events for about ms milliseconds.
void RunFor(int ms);
