// The options of a command that talks to a device, read once and checked
// before any device is touched: the line of every port (each device once),
// the output, the log and the record, the limits.
#pragma once

#include <string>
#include <vector>

#include "cli/Commandargs.h"
#include "cli/Lineoptions.h"

struct TDeviceOptions {
  std::vector<TLineOptions> Lines;  // one for each port given, in order
  bool Json = false;
  bool Quiet = false;
  bool Verbose = false;
  // This process runs one port of several for the process that started it
  // (Parallelrun.h).
  bool Worker = false;
  std::string LogFile;     // --log; empty: LOG.TXT
  std::string RecordFile;  // --record; empty: none
  double StallSeconds = 0;      // --stall-timeout; 0: the command's own
  double ReconnectSeconds = 0;  // --reconnect (download); 0: no waiting

  const TLineOptions& Line() const { return Lines.front(); }
  bool SeveralPorts() const { return Lines.size() > 1; }
};

// -1 when the command goes on; otherwise it has been refused (args.Refuse)
// and this is its exit code.
int ReadDeviceOptions(const TCommandArgs& args, TDeviceOptions& options);
