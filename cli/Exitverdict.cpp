#include "cli/Commands.h"

TRunVerdict VerdictOfExit(int code, TRunVerdict success) {
  if (code == ExitDone) return success;
  if (code == ExitInterrupt || code == ExitTerminate) return TRunVerdict::Stopped;
  return TRunVerdict::Failed;
}
