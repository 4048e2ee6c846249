// How the last run ended, kept from the run statuses the channels publish:
// what the download view shows once the run is over (done, failed, stopped),
// and the figures of the line the log gets when a run ends. It outlives the
// channel: after a port error the rebuilt channel starts with no history, and
// the run's outcome must still show. The view clears it at the next Open,
// Download or change of operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "comm/Runstatus.h"
#include "core/Imagechecksum.h"
#include "core/Runverdict.h"

struct TRunEnd {
  CmPhase Outcome = CmPhase::Idle;  // Done, Failed or Stopped
  // Failed: what the log's line names, the port error's first line or the
  // cause below.
  std::string Failure;
  // Failed by a limit the host holds the run to, or by the channel's own
  // rule: why, in the words the view shows; empty for a port error (its box
  // has told why).
  std::string Cause;
  int64_t Units = 0;                // bytes, parameters or lines moved
  double Seconds = 0;
  // Failed or Stopped after data had begun to go to the device: a firmware
  // download then leaves the device with an incomplete firmware.
  bool Interrupted = false;
  // A run that only looked and completed: what its host concluded from what
  // it found (Cause then says why it is not the run's success).
  std::optional<TRunVerdict> Verdict;
};

class TRunOutcome {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes the next published status at now. True when it ends a run that
  // was seen running; end then says how.
  bool Take(const CmRunStatus& status, Clock::time_point now, TRunEnd& end);
  // The host gives the run up (a limit it holds the run to was reached) and
  // stops it: the run then ends as failed with cause, unless it completed
  // first. Only while a run is seen running.
  void GiveUp(const std::string& cause);
  // The channel is going away (its thread has ended: the window closes, or
  // the communication restarts) without having published how its run
  // ended. True when a run was seen running; it counts as stopped.
  bool Abandon(Clock::time_point now, TRunEnd& end);
  // A run is under way, and since when.
  bool InRun() const { return Running; }
  Clock::time_point RunStarted() const { return Started; }
  // Done, Failed or Stopped for the run that ended last; Idle when there is
  // none to show (or it was cleared, or a run is in progress).
  CmPhase Shown() const { return Outcome; }
  // Whether the run shown as Failed or Stopped was interrupted (TRunEnd).
  bool ShownInterrupted() const { return Outcome != CmPhase::Idle && Interrupted; }
  // The cause of the run shown as Failed (TRunEnd::Cause).
  const std::string& ShownCause() const { return Cause; }
  void Clear() { Outcome = CmPhase::Idle; }

 private:
  // Ends the run seen running with outcome; a run given up ends as failed.
  void End(CmPhase outcome, const std::string& failure, const std::string& cause, Clock::time_point now,
           TRunEnd& end);

  bool Running = false;
  bool SentData = false;  // the run has reached the transfer
  bool Interrupted = false;
  bool GivenUp = false;
  std::string GiveUpCause;
  std::string Cause;  // of the run shown
  Clock::time_point Started{};
  CmPhase Outcome = CmPhase::Idle;
  // Per part (NoPart for channels without parts): the furthest position
  // reached, and the part's length where the channel gives one (a parameter
  // upload counts its lines without knowing how many will come).
  std::map<int, int64_t> Reached;
  std::map<int, int64_t> Lengths;
};

// What the log's line for a run names, taken when the run starts: the
// operation and the file may have changed by the time it ends (a change of
// operation stops the run and restarts the communication).
struct TRunLabel {
  uint8_t OperationId = 0;
  std::string Operation;
  std::string File;  // as loaded (the full name), empty for none
  std::string Port;
  bool Verifies = false;  // every part is read back: a completed run reads "verified"
  const char* Units = "bytes";
  // A firmware download's image: its checksums end the line.
  std::optional<TImageChecksum> ImageSums;
  // A download the device was backed up before: the backup file written
  // (the full name), named last; empty for none.
  std::string Backup;
};

// The log's line for a run that ended, e.g.
// "Run ended: Software Download - K7310, total.hex, COM7: verified, 10403 bytes, 14.2 s, image CRC-32 23CE8DD8,
// SHA-256 3832...2d" (the image's checksums for a firmware download only),
// and ", backup <file>" after a backup before the download.
// A completed run reads "verified" where every part was read back, "done"
// otherwise; a failed one "failed: " and what failed.
std::string RunEndLine(const TRunLabel& label, const TRunEnd& end);
// The same line with its outcome given ("differs: the device differs from
// the file"), for a host that names the ending itself.
std::string RunEndLine(const TRunLabel& label, const std::string& outcome, int64_t units, double seconds);

// The word for count units: the plural given ("parameters"), or for one its
// singular ("parameter").
std::string UnitName(int64_t count, const std::string& plural);
