// How a run ended, in the words the log's line, the run record and qmss's
// done event use for it. Every host names an ending through here, so that
// the same run reads the same everywhere.
#pragma once

#include "comm/Runstatus.h"

enum class TRunVerdict {
  Verified,  // a firmware download whose every part was read back
  Done,      // completed
  Equal,     // a comparison found the device equal to the file
  Differs,   // a comparison found a difference
  Refused,   // the device refused to be read (read protection)
  Failed,    // the run did not complete: the port, a limit, the channel's own rule
  Stopped,   // stopped by the user (Abort, a signal, the window closed)
};

// "verified", "done", "equal", "differs", "refused", "failed", "stopped".
const char* VerdictWord(TRunVerdict verdict);

// A channel's run that ended in outcome (Done, Failed, Stopped); verifies:
// the channel reads every part back, so a completed run is verified.
TRunVerdict VerdictOf(CmPhase outcome, bool verifies);
