// Waits on what a channel publishes about its runs (the run status) and on
// its state, never on a display text: the texts may change, these do not.
#pragma once

#include <cstdint>
#include <functional>

#include "comm/Channelcodes.h"
#include "comm/Commthrd.h"
#include "comm/Runstatus.h"
#include "core/Model.h"
#include "tests/support/Eventloop.h"

// The state is read live, the run status as last handed over to the host
// thread: once pred holds, two more passes of the worker make sure that a
// hand-over made after the change has run, so that the texts published with
// it can be checked. A worker rebuilt meanwhile counts from its own passes.
inline bool WaitSettled(const TModel& model, const std::function<bool()>& pred, int timeoutMs) {
  if (!RunUntil(pred, timeoutMs)) return false;
  const TCommThread* thread = nullptr;
  uint64_t passes = 0;
  return RunUntil(
      [&] {
        const TCommThread* current = model.CurrentThread();
        if (!current) return false;
        if (current != thread || current->Passes() < passes) {
          thread = current;
          passes = current->Passes();
        }
        return current->Passes() >= passes + 2 && pred();
      },
      timeoutMs);
}

// The channel in state (a CmState value, or a channel's own state), with the
// texts of that state published.
inline bool WaitForStateShown(const TModel& model, int state, int timeoutMs = 10000) {
  return WaitSettled(model, [&] { return model.ChannelState() == state; }, timeoutMs);
}

// Loaded and at rest: no run requested or under way, and the published run
// status says so.
inline bool ChannelAtRest(const TModel& model) {
  return model.ChannelState() == CmState::Ready && !IsRunPhase(model.SwDl.RunStatus().Phase);
}

inline bool WaitForRest(const TModel& model, int timeoutMs = 10000) {
  return WaitSettled(model, [&] { return ChannelAtRest(model); }, timeoutMs);
}

// Nothing loaded, no run.
inline bool WaitForNoData(const TModel& model, int timeoutMs = 10000) {
  return WaitSettled(
      model, [&] { return model.ChannelState() == CmState::NoData && !IsRunPhase(model.SwDl.RunStatus().Phase); },
      timeoutMs);
}

// At rest, the last run having ended as outcome (Done, Stopped, ...); Idle is
// a channel that has had no run since it was built.
inline bool WaitForOutcome(const TModel& model, CmPhase outcome, int timeoutMs = 10000) {
  return WaitSettled(
      model, [&] { return ChannelAtRest(model) && model.SwDl.RunStatus().Phase == outcome; }, timeoutMs);
}

// At rest once runs runs have completed since the channel was built.
inline bool WaitForCompletedRuns(const TModel& model, int runs, int timeoutMs = 10000) {
  return WaitSettled(
      model,
      [&] {
        const CmRunStatus& status = model.SwDl.RunStatus();
        return ChannelAtRest(model) && status.Phase == CmPhase::Done && status.CompletedRuns >= runs;
      },
      timeoutMs);
}
