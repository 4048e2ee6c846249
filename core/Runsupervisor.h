// Holds a device run to its limits (core/Runlimits.h), for every host: it
// gives the run up when no byte at all has come from the device within the
// connect limit, when a device that has answered stays silent for the stall
// limit, and when the whole run outlasts its time-out. It looks at the bytes
// the channel has received a few times a second, on the host thread's loop
// and by the loop's clock (a test's fake clock drives it as the channels'
// timers), and keeps where the run was when the device was last heard. What
// a limit does to the run is the host's to say (OnLimit): qmss stops it as
// Abort does and exits; the desktop app ends it as failed and is ready again.
#pragma once

#include <cstdint>
#include <functional>

#include "comm/Runstatus.h"
#include "core/Hostloop.h"
#include "core/Hosttimer.h"
#include "core/Runlimits.h"

enum class TRunLimit { Connect, Stall, RunTime };

class TRunSupervisor {
 public:
  // How often the device's byte count is looked at: a limit ends the run
  // within this much of its time.
  static constexpr int WatchMs = 250;

  // deviceBytes: the bytes the current channel has received since its port
  // opened (a rebuilt channel counts from 0 again); runStatus: the run status
  // last published. Both are read on the host thread.
  TRunSupervisor(THostLoop& loop, std::function<uint64_t()> deviceBytes, std::function<CmRunStatus()> runStatus);
  TRunSupervisor(const TRunSupervisor&) = delete;
  TRunSupervisor& operator=(const TRunSupervisor&) = delete;

  // A run starts now: its clock, the watch with the connect and stall
  // limits, the run timer.
  void Begin(const TRunLimits& limits);
  // The run has ended (or is being ended): nothing more is watched.
  void End();
  // The parts of Begin, for a host that arms them on its own: the watch of
  // the device's bytes from now on (again after a port came back), and the
  // run timer (0: none).
  void Watch(double connectSeconds, double stallSeconds);
  void StopWatch();
  void StartRunTimer(double seconds);
  void StopRunTimer();

  // Called once for the first limit reached; the watch and the run timer
  // have stopped then.
  std::function<void(TRunLimit)> OnLimit;
  // At every look while watching, with whether bytes came since the last.
  std::function<void(bool heard)> OnTick;

  // Between Begin and End.
  bool InRun() const { return Running; }
  bool Watching() const { return WatchTimer.IsActive(); }
  const TRunLimits& Limits() const { return Current; }
  // Seconds since Begin.
  double Seconds() const;
  // Seconds since the last byte came from the device, or since the watch
  // started when none has come since.
  double SecondsSilent() const;
  // Whether any byte has come from the device since the watch started.
  bool DeviceAnswered() const { return Answered; }
  // The run status when the device was last heard (the one published within
  // a look after its last bytes; at the watch's start while it has not been
  // heard): where a run that went quiet had got to.
  const CmRunStatus& LastHeard() const { return HeardStatus; }

 private:
  void Look();
  void Reached(TRunLimit limit);

  THostLoop& Loop;
  std::function<uint64_t()> DeviceBytes;
  std::function<CmRunStatus()> RunStatus;
  THostTimer WatchTimer;
  THostTimer RunTimer;
  TRunLimits Current;
  bool Running = false;
  bool Answered = false;
  uint64_t SeenBytes = 0;
  uint64_t WatchCount = 0;  // each Watch and StopWatch: a look that outlived its watch does nothing
  TClock::Time StartedAt{};
  TClock::Time HeardAt{};
  CmRunStatus HeardStatus;
};

// The silence after which an answer counts as late, for a run whose longest
// answer wait is answerWaitSeconds: a host says so while it waits on.
double LateAfterSeconds(double answerWaitSeconds);
