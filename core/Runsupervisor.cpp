#include "core/Runsupervisor.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace {
// Timers count in int milliseconds: a longer wait (about 24 days) is held at
// that, not wrapped round to a negative one.
int TimerMs(double seconds) {
  const double ms = seconds * 1000.0;
  return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(std::max(ms, 0.0));
}

// Pauses of a few seconds are part of a run (a connect, an erase, a long
// block on a slow line); beyond two answer waits the device is late.
constexpr double LeastLateSeconds = 3;
constexpr double LateAnswerWaits = 2;

double SecondsBetween(TClock::Time from, TClock::Time to) { return std::chrono::duration<double>(to - from).count(); }
}  // namespace

double LateAfterSeconds(double answerWaitSeconds) {
  return std::max(LeastLateSeconds, LateAnswerWaits * answerWaitSeconds);
}

TRunSupervisor::TRunSupervisor(THostLoop& loop, std::function<uint64_t()> deviceBytes,
                               std::function<CmRunStatus()> runStatus)
    : Loop(loop),
      DeviceBytes(std::move(deviceBytes)),
      RunStatus(std::move(runStatus)),
      WatchTimer(loop, WatchMs, [this] { Look(); }),
      RunTimer(loop, 0, [this] { Reached(TRunLimit::RunTime); }) {}

void TRunSupervisor::Begin(const TRunLimits& limits) {
  Running = true;
  StartedAt = Loop.Now();
  Watch(limits.ConnectSeconds, limits.StallSeconds);
  StartRunTimer(limits.RunSeconds);
}

void TRunSupervisor::End() {
  Running = false;
  StopWatch();
  StopRunTimer();
}

void TRunSupervisor::Watch(double connectSeconds, double stallSeconds) {
  Current.ConnectSeconds = connectSeconds;
  Current.StallSeconds = stallSeconds;
  SeenBytes = DeviceBytes();
  Answered = false;
  HeardAt = Loop.Now();
  HeardStatus = RunStatus();
  ++WatchCount;
  WatchTimer.Start();
}

void TRunSupervisor::StopWatch() {
  ++WatchCount;
  WatchTimer.Stop();
}

void TRunSupervisor::StartRunTimer(double seconds) {
  Current.RunSeconds = seconds;
  if (seconds > 0)
    RunTimer.Start(TimerMs(seconds));
  else
    RunTimer.Stop();
}

void TRunSupervisor::StopRunTimer() { RunTimer.Stop(); }

double TRunSupervisor::Seconds() const { return SecondsBetween(StartedAt, Loop.Now()); }

double TRunSupervisor::SecondsSilent() const { return SecondsBetween(HeardAt, Loop.Now()); }

void TRunSupervisor::Look() {
  const uint64_t bytes = DeviceBytes();
  // A rebuilt channel counts from 0 again: any change is news.
  const bool heard = bytes != SeenBytes;
  if (heard) {
    SeenBytes = bytes;
    Answered = true;
    HeardAt = Loop.Now();
  }
  // Bytes arrive before the channel publishes what it made of them: the
  // status published within a look after them is where the run had got to.
  if (heard || (Answered && Loop.Now() - HeardAt <= std::chrono::milliseconds(WatchMs))) HeardStatus = RunStatus();
  const uint64_t watch = WatchCount;
  if (OnTick) OnTick(heard);
  // The tick's handler may have ended the watch (the run is over) or begun
  // another.
  if (watch != WatchCount) return;
  const double silent = SecondsSilent();
  if (!Answered && Current.ConnectSeconds > 0 && silent >= Current.ConnectSeconds) {
    Reached(TRunLimit::Connect);
    return;
  }
  if (Answered && Current.StallSeconds > 0 && silent >= Current.StallSeconds) {
    Reached(TRunLimit::Stall);
    return;
  }
  WatchTimer.Start();
}

void TRunSupervisor::Reached(TRunLimit limit) {
  StopWatch();
  StopRunTimer();
  if (OnLimit) OnLimit(limit);
}
