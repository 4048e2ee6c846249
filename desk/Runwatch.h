// The desktop app's hold on its runs: each download, TRX5170L download and
// parameter download is watched by the run supervisor (core/Runsupervisor.h)
// with the desktop's limits: 60 s for the first answer (the technician may
// still be switching the scale on), the stall limit and the run time-out of
// the line (core/Runlimits.h). A run that reaches one is given up: it ends as
// failed with the cause ("the device stopped answering at Display 28%: ..."),
// stopped as Abort stops it, and the view is ready again. The parameter
// upload has no limit: it receives until the user stops it. Every run that
// ends is appended to the run record RUNS.JSONL in the working folder, as
// qmss --record appends it.
#pragma once

#include <functional>
#include <string>

#include "core/Runsupervisor.h"
#include "desk/Progresstext.h"

class TController;
class TModel;
struct TRunEnd;

class TRunWatch {
 public:
  // How long the desktop app waits for the first answer of a run.
  static constexpr double ConnectSeconds = 60;

  // changed: the figures of the run in progress moved without a new status
  // (the waits count on): the view draws its bar again.
  TRunWatch(THostLoop& loop, TModel& model, TController& controller, std::function<void()> changed);

  // THost's: the model saw a run start and end.
  void RunStarted();
  void RunEnded(const TRunEnd& end);

  // For the bar: the waits of the run in progress (all zero between runs).
  TRunWait Wait() const;
  const TRunSupervisor& Supervisor() const { return Watch; }

 private:
  void LimitReached(TRunLimit limit);
  void WriteRecord(const TRunEnd& end);

  TModel& Model;
  TController& Controller;
  std::function<void()> Changed;
  TRunSupervisor Watch;
  uint8_t Operation = 0;
  double LateSeconds = 0;
  std::string StartTime;  // of the run in progress, for its record
};
