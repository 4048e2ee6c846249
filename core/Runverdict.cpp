#include "core/Runverdict.h"

const char* VerdictWord(TRunVerdict verdict) {
  switch (verdict) {
    case TRunVerdict::Verified: return "verified";
    case TRunVerdict::Done: return "done";
    case TRunVerdict::Equal: return "equal";
    case TRunVerdict::Differs: return "differs";
    case TRunVerdict::Refused: return "refused";
    case TRunVerdict::Failed: return "failed";
    case TRunVerdict::Stopped: return "stopped";
  }
  return "failed";
}

TRunVerdict VerdictOf(CmPhase outcome, bool verifies) {
  switch (outcome) {
    case CmPhase::Done: return verifies ? TRunVerdict::Verified : TRunVerdict::Done;
    case CmPhase::Failed: return TRunVerdict::Failed;
    default: return TRunVerdict::Stopped;
  }
}
