/*
 * Reads and checks a device command's options before any port is opened. It builds one line of
 * settings for each --port, or one from the shared options when none is given, then the output
 * flags, the reconnect and stall times, and whether a named record or log can be written. Any
 * check that fails ends through args.Refuse with ExitUsage. -1 means every check passed and
 * options is filled.
 */
#include "cli/Deviceoptions.h"

#include <set>

#include "cli/Downloadlog.h"
#include "cli/Exitcodes.h"
#include "comm/Portmap.h"
#include "core/Runrecord.h"

int ReadDeviceOptions(const TCommandArgs& args, TDeviceOptions& options) {
  const TCliArgs& parsed = args.Parsed;
  std::string error;
  // Every port must name a device, and each device only once.
  std::set<std::string> devices;
  for (const std::string& port : args.Ports) {
    TLineOptions line;
    // The port text is passed, so the line is read for that port; on failure error holds the
    // message.
    if (!ReadLineOptions(parsed, 0, line, error, &port)) return args.Refuse(ExitUsage, error);
    // Duplicates are compared by ComDevicePath of the port read, not by the text given;
    // set::insert's second is false when that device is already in the set.
    if (!devices.insert(ComDevicePath(line.Port)).second)
      return args.Refuse(ExitUsage, "option --port given more than once for the device of \"" + port + "\"");
    options.Lines.push_back(line);
  }
  // With no --port at all, one line is read without a port text, so a -1 return always leaves
  // Lines non-empty for Line().
  if (options.Lines.empty()) {
    TLineOptions line;
    if (!ReadLineOptions(parsed, 0, line, error)) return args.Refuse(ExitUsage, error);
    options.Lines.push_back(line);
  }
  options.Json = args.Json;
  options.Quiet = parsed.Has("--quiet");
  options.Verbose = parsed.Has("--verbose");
  options.Worker = parsed.Has("--worker");
  if (options.Quiet && options.Verbose) return args.Refuse(ExitUsage, "give -q or -v, not both");
  if (options.SeveralPorts() && parsed.Has("--log"))
    return args.Refuse(ExitUsage,
                       "--log names the log of one port; with several ports each writes its own LOG-<port>.TXT");
  // A value of 0 is taken without parsing and leaves ReconnectSeconds at 0, no waiting; any other
  // value must parse.
  if (parsed.Has("--reconnect") && parsed.Value("--reconnect") != "0" &&
      !ParseSeconds(parsed.Value("--reconnect"), options.ReconnectSeconds))
    return args.Refuse(ExitUsage, "bad reconnect time \"" + parsed.Value("--reconnect") + "\" (seconds, 0 or more)");
  if (parsed.Has("--stall-timeout") && !ParseSeconds(parsed.Value("--stall-timeout"), options.StallSeconds))
    return args.Refuse(ExitUsage,
                       "bad stall time-out \"" + parsed.Value("--stall-timeout") + "\" (seconds, greater than 0)");
  // A log or record named by hand that cannot be written is found out before
  // any device is touched, not after the run.
  options.RecordFile = parsed.Value("--record");
  if (parsed.Has("--record") && !RecordFileWritable(options.RecordFile, error)) return args.Refuse(ExitUsage, error);
  options.LogFile = parsed.Value("--log");
  if (parsed.Has("--log") && !LogFileWritable(options.LogFile, error)) return args.Refuse(ExitUsage, error);
  // -1: every check passed and the caller goes on with options.
  return -1;
}
