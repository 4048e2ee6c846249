#include "core/Runlook.h"

TRunVerdict LookVerdict(TLookEnd end, TRunVerdict success) {
  switch (end) {
    case TLookEnd::Done: return success;
    case TLookEnd::Differs: return TRunVerdict::Differs;
    case TLookEnd::Protected: return TRunVerdict::Refused;
    case TLookEnd::NoAnswer:
    case TLookEnd::Failed: return TRunVerdict::Failed;
  }
  return TRunVerdict::Failed;
}

TRunLimits LookLimits(const TRunLook& look, int32_t baudRate, char parity, double connectSeconds) {
  TRunLimits limits;
  limits.ConnectSeconds = connectSeconds;
  limits.StallSeconds = StallTimeoutSeconds(AnswerWaitSeconds(look.K7310, baudRate, parity));
  limits.RunSeconds = RunTimeoutSeconds(look.RunBytes, baudRate, parity);
  return limits;
}
