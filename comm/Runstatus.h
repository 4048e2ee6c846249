// What a channel's run is doing, as data. Each channel publishes this record
// next to its status texts, in the same UpdateStatus hand-over, so that a host
// decides how a run ended and how far it got without reading display texts or
// state numbers: the texts may change, this record's meaning does not.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum class CmPhase : uint8_t {
  Idle,          // no run: nothing loaded, or ready for one
  Connecting,    // reaching the device (or its boot loader)
  Transferring,  // data going to the device (or coming from it)
  Verifying,     // the device's copy read back as a whole
  Finishing,     // starting what was loaded, closing the run
  Done,          // the last run completed; the channel is ready again
  Failed,        // the port failed; the channel is rebuilt
  Stopped,       // the last run was stopped before it completed
};

const char* PhaseName(CmPhase phase);  // "idle", "connecting", ...

// Why the last run failed. The port's failure is the one every channel may
// meet; the others are a channel's own rules for giving a run up.
enum class CmFailCause : uint8_t {
  None,        // the run did not fail
  Port,        // the port failed (a cable pulled, an adapter gone)
  Route,       // a processor behind the main processor was not reached: its route did not hold, or it never answered
  Protection,  // the device refuses to be written and read (read protection)
};

// Whether a run is under way (connecting to finishing); the other phases are
// a channel at rest and how its last run ended.
bool IsRunPhase(CmPhase phase);

struct CmRunStatus {
  static constexpr int NoPart = -1;

  CmPhase Phase = CmPhase::Idle;
  int Part = NoPart;           // the K7310 processor (0..3, K7310Processors), else NoPart
  int64_t DoneUnits = 0;       // bytes (downloads) or parameters of the current part or run
  int64_t TotalUnits = 0;      // 0 when there is no such figure
  int64_t Offset = -1;         // where the run is in the current part's image (downloads), -1 when nowhere
  int32_t CompletedRuns = 0;   // runs completed since the channel was built or last stopped
  std::string LastFailure;     // the channel's last failure line, empty when none
  // Failed by the channel's own rule, not by its port: why, in a technician's
  // words (the bar reads "Failed: <cause>"); empty otherwise.
  std::string Cause;
  // Phase Failed: the kind of failure, the port's or one of the channel's rules.
  CmFailCause FailCause = CmFailCause::None;

  bool operator==(const CmRunStatus&) const = default;
};

// What a channel keeps of its runs between two records: how the last run
// ended (and why it failed), how many completed, the last failure line and
// the cause of a run the channel failed. The outcome, the kind of failure and
// the count are written by the steps and by Command (host thread); the failure
// line and the cause by the steps and Open only (and by Command at a start,
// while no step runs a run), and read in
// UpdateStatus, while the worker waits.
class CmRunHistory {
 public:
  void Started() {
    Cause.clear();
    Outcome = CmPhase::Idle;
    Kind = CmFailCause::None;
  }
  void Completed() {
    ++Completions;
    Outcome = CmPhase::Done;
  }
  void Stopped() { Outcome = CmPhase::Stopped; }
  // The port failed during the run.
  void Failed() { GaveUp(CmFailCause::Port, ""); }
  // The channel gave the run up by its own rule of this kind; cause says why,
  // in a technician's words (the bar reads "Failed: <cause>"). Steps only.
  void GaveUp(CmFailCause kind, const std::string& cause) {
    Kind = kind;
    Cause = cause;
    Outcome = CmPhase::Failed;
  }
  // A failure line as the channel logs it; the line end is dropped.
  void Failure(const std::string& line);

  // The record for a channel in phase; a channel at rest (Idle) shows how
  // its last run ended. A channel in phase Failed waits for its port.
  CmRunStatus Record(CmPhase phase) const;

 private:
  std::atomic<CmPhase> Outcome{CmPhase::Idle};
  std::atomic<CmFailCause> Kind{CmFailCause::None};
  std::atomic<int32_t> Completions{0};
  std::string LastFailure;
  std::string Cause;
};
