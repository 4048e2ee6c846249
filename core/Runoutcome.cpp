#include "core/Runoutcome.h"

#include <algorithm>
#include <cstdio>

#include "core/Runverdict.h"

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

bool TRunOutcome::Take(const CmRunStatus& status, Clock::time_point now, TRunEnd& end) {
  if (IsRunPhase(status.Phase)) {
    if (!Running) {
      Running = true;
      SentData = false;
      GivenUp = false;
      GiveUpCause.clear();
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
  // At rest without an outcome: the run found nothing to do, unless the
  // host gave it up.
  const bool atRest = status.Phase != CmPhase::Done && status.Phase != CmPhase::Failed && status.Phase != CmPhase::Stopped;
  if (atRest && !GivenUp) return false;
  const bool failed = status.Phase == CmPhase::Failed;
  const std::string failure = !failed ? std::string() : !status.Cause.empty() ? status.Cause : FirstLine(status.LastFailure);
  End(atRest ? CmPhase::Stopped : status.Phase, failure, failed ? status.Cause : std::string(), now, end);
  return true;
}

void TRunOutcome::GiveUp(const std::string& cause) {
  if (!Running) return;
  GivenUp = true;
  GiveUpCause = cause;
}

bool TRunOutcome::Abandon(Clock::time_point now, TRunEnd& end) {
  if (!Running) return false;
  Running = false;
  End(CmPhase::Stopped, {}, {}, now, end);
  return true;
}

void TRunOutcome::End(CmPhase outcome, const std::string& failure, const std::string& cause, Clock::time_point now,
                      TRunEnd& end) {
  // A run the host gave up ends as failed, with the host's cause, whatever
  // its stop looked like to the channel; one that completed first stays so.
  const bool givenUp = GivenUp && outcome != CmPhase::Done;
  GivenUp = false;
  Outcome = givenUp ? CmPhase::Failed : outcome;
  Cause = givenUp ? GiveUpCause : Outcome == CmPhase::Failed ? cause : std::string();
  Interrupted = Outcome != CmPhase::Done && SentData;
  end = TRunEnd{};
  end.Outcome = Outcome;
  end.Failure = givenUp ? GiveUpCause : failure;
  end.Cause = Cause;
  end.Interrupted = Interrupted;
  // A completed run moved every part whole; any other run moved the parts
  // it left behind whole (a part is only left once verified) and the one it
  // ended in as far as it got. A part without a length counts what it got.
  int last = CmRunStatus::NoPart;
  for (const auto& [part, reached] : Reached) last = std::max(last, part);
  for (const auto& [part, reached] : Reached) {
    const auto length = Lengths.find(part);
    const bool whole = length != Lengths.end() && (Outcome == CmPhase::Done || part < last);
    end.Units += whole ? length->second : reached;
  }
  end.Seconds = std::chrono::duration<double>(now - Started).count();
}

std::string RunEndLine(const TRunLabel& label, const TRunEnd& end) {
  std::string outcome = VerdictWord(end.Verdict ? *end.Verdict : VerdictOf(end.Outcome, label.Verifies));
  if (end.Verdict && !end.Cause.empty())
    outcome += ": " + end.Cause;
  else if (end.Outcome == CmPhase::Failed)
    outcome += ": " + (end.Failure.empty() ? std::string("the port failed") : end.Failure);
  return RunEndLine(label, outcome, end.Units, end.Seconds);
}

std::string RunEndLine(const TRunLabel& label, const std::string& outcome, int64_t units, double seconds) {
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.1f s", seconds);
  const std::string sums =
      label.ImageSums ? ", image CRC-32 " + Crc32Text(label.ImageSums->Crc32) + ", SHA-256 " + label.ImageSums->Sha256
                      : std::string();
  const std::string backup = label.Backup.empty() ? std::string() : ", backup " + label.Backup;
  return "Run ended: " + label.Operation + ", " + (label.File.empty() ? std::string("no file") : label.File) + ", " +
         label.Port + ": " + outcome + ", " + std::to_string(units) + " " + UnitName(units, label.Units) + ", " +
         figure + sums + backup + "\r\n";
}

std::string UnitName(int64_t count, const std::string& plural) {
  if (count != 1 || plural.empty() || plural.back() != 's') return plural;
  return plural.substr(0, plural.size() - 1);
}
