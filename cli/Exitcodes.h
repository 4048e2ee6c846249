// qmss's exit codes and the words for each: in the help texts, in the table
// of a run on several ports, and how the run record and the done event name
// the run that ended with it. Every code is described here once.
#pragma once

#include <string>
#include <vector>

#include "core/Runverdict.h"

enum TExitCode : int {
  ExitDone = 0,         // the work is done
  ExitFailed = 1,       // the device answered, but the run did not finish within the time-out
  ExitUsage = 2,        // bad usage, unreadable or unusable input
  ExitLoadReport = 3,   // the file's load report found problems and --force was not given
  ExitPortFailed = 4,   // the port could not be opened (the cause is on stderr)
  ExitNoAnswer = 5,     // no answer from the device, at the start or in the middle of a run
  ExitDiffers = 6,      // the device differs from the file
  ExitProtected = 7,    // the device refuses to be read (read protection)
  ExitInterrupt = 130,  // stopped by SIGINT (128 + the signal's number, as shells report it)
  ExitTerminate = 143,  // stopped by SIGTERM
};

// 130 and 143: the user's (or the system's) stop, not a failure of the run.
bool IsSignalExit(int code);

// A code a command can end with, and its words in that command's help when
// they are its own (null: the general words).
struct TExitUse {
  int Code;
  const char* Words = nullptr;
};

// Every code, as the overview lists them.
std::vector<TExitUse> AllExitCodes();

// "Exit: 0 done, 1 the device answered but ..., 130 SIGINT, 143 SIGTERM",
// wrapped to lines of at most 100 characters, with its line end.
std::string ExitCodesHelp(const std::vector<TExitUse>& codes);

// The outcome column of the table of several ports: "done", "no answer
// (exit 5)".
std::string OutcomeText(int exitCode);

// How a run that ended with code is named in the run record, the log's line
// and the done event: success for 0 (verified, done or equal, as the command
// says), differs for 6, refused for 7, stopped for a signal, failed
// otherwise.
TRunVerdict VerdictOfExit(int code, TRunVerdict success);
