// One run of a command that looks at a device without changing it (identify,
// read, verify, params diff) on one port: the host with the command's own
// channel, the progress on stderr with rate and time left, the --json events
// (start, part, progress, retry, failure, log, done), the give-up on a silent
// or stalled device as the download has it, one line for the run in the log
// and one in the run record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/Clihost.h"
#include "cli/Lineoptions.h"
#include "cli/Progress.h"
#include "core/Runverdict.h"

struct TInspectOptions {
  std::string Command;          // "qmss read", for messages
  std::string Kind;             // "k7310", "trx5170l", "params" (the start event's kind)
  std::string LogOperation;     // "Read - K7310": the run's line in the log
  std::string RecordOperation;  // "read k7310": the run record's operation
  std::string File;             // the file the run reads or writes, "" for none
  uint8_t Operation = 0;        // whose line settings and INI section the run uses
  TChannelFactory Factory;
  // The units of each part the run moves (bytes by K7310 processor, or one
  // entry); PartNames name them (empty: one part).
  std::vector<int64_t> PartUnits;
  std::vector<std::string> PartNames;
  const char* UnitWord = "bytes";
  bool K7310 = true;            // for the longest answer wait (the stall time)
  int64_t RunBytes = 0;         // both ways, for the default time-out
  TLineOptions Line;
  bool Json = false, Quiet = false, Verbose = false;
  double StallSeconds = 0;      // 0: from the line's rate
  std::string LogFile;          // --log, empty: LOG.TXT
  std::string RecordFile;       // --record, empty: none
  // After the port has opened, before the run starts (a file to load):
  // false with a message ends the command with exit 2.
  std::function<bool(TCliHost&, std::string&)> Prepare;
};

// What the command decides once the run has completed (the channel's results
// are complete then): the exit code and how the log line and the record name
// the ending (done, equal, differs, refused).
struct TInspectVerdict {
  int Code = 0;
  TRunVerdict Outcome = TRunVerdict::Done;
  std::string Cause;   // why it is not 0
  int64_t Units = 0;   // for the log line and the record
};

struct TInspectResult {
  int Code = 0;
  std::string Cause;  // what ended a run that did not complete
  double Seconds = 0;
  bool Completed = false;
};

// Runs the command on one port. conclude is called on the main thread once
// the run has completed, before the log closes. startFields adds the command's
// own fields to the start event; doneFields to the done event.
TInspectResult RunInspection(const TInspectOptions& options, const std::function<TInspectVerdict()>& conclude,
                             const std::function<void(class TJsonLine&)>& doneFields = {});

// The done event of a run that ended before it started (exit 2, 3 or 4).
void PrintEarlyInspectDone(bool json, int code, const std::string& why);
