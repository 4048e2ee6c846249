#include "core/Runoutcome.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

bool TRunOutcome::Take(const CmRunStatus& status, Clock::time_point now, TRunEnd& end) {
  if (IsRunPhase(status.Phase)) {
    if (!Running) {
      Running = true;
      SentData = false;
      Started = now;
      Reached.clear();
      Lengths.clear();
    }
    Outcome = CmPhase::Idle;
    if (status.Phase != CmPhase::Connecting) SentData = true;
  }
  if (!Running) return false;
  // The counts of the last record too: a reception stopped by the user
  // publishes its last lines with the outcome.
  if (status.TotalUnits > 0 || status.DoneUnits > 0) {
    int64_t& reached = Reached[status.Part];
    reached = std::max(reached, status.TotalUnits > 0 ? std::min(status.DoneUnits, status.TotalUnits) : status.DoneUnits);
    if (status.TotalUnits > 0) Lengths[status.Part] = status.TotalUnits;
  }
  if (IsRunPhase(status.Phase)) return false;
  Running = false;
  // At rest without an outcome: the run found nothing to do.
  if (status.Phase != CmPhase::Done && status.Phase != CmPhase::Failed && status.Phase != CmPhase::Stopped)
    return false;
  End(status.Phase, status.Phase == CmPhase::Failed ? FirstLine(status.LastFailure) : std::string(), now, end);
  return true;
}

bool TRunOutcome::Abandon(Clock::time_point now, TRunEnd& end) {
  if (!Running) return false;
  Running = false;
  End(CmPhase::Stopped, {}, now, end);
  return true;
}

void TRunOutcome::End(CmPhase outcome, const std::string& failure, Clock::time_point now, TRunEnd& end) {
  Outcome = outcome;
  Interrupted = outcome != CmPhase::Done && SentData;
  end = TRunEnd{};
  end.Outcome = outcome;
  end.Failure = failure;
  end.Interrupted = Interrupted;
  // A completed run moved every part whole; any other run moved the parts
  // it left behind whole (a part is only left once verified) and the one it
  // ended in as far as it got. A part without a length counts what it got.
  int last = CmRunStatus::NoPart;
  for (const auto& [part, reached] : Reached) last = std::max(last, part);
  for (const auto& [part, reached] : Reached) {
    const auto length = Lengths.find(part);
    const bool whole = length != Lengths.end() && (outcome == CmPhase::Done || part < last);
    end.Units += whole ? length->second : reached;
  }
  end.Seconds = std::chrono::duration<double>(now - Started).count();
}

std::string RunEndLine(const TRunLabel& label, const TRunEnd& end) {
  std::string outcome = "stopped";
  if (end.Outcome == CmPhase::Done)
    outcome = label.Verifies ? "verified" : "done";
  else if (end.Outcome == CmPhase::Failed)
    outcome = "failed: " + (end.Failure.empty() ? std::string("the port failed") : end.Failure);
  char figures[64];
  std::snprintf(figures, sizeof figures, ", %lld %s, %.1f s\r\n", static_cast<long long>(end.Units), label.Units,
                end.Seconds);
  return "Run ended: " + label.Operation + ", " + (label.File.empty() ? std::string("no file") : label.File) + ", " +
         label.Port + ": " + outcome + figures;
}
