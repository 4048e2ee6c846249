// The options that several commands take, each declared once with the words
// its help gives it, and the help's layout of an option table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/Cliargs.h"

extern const TCliOption PortOption;
extern const TCliOption BaudOption;
extern const TCliOption ParityOption;
extern const TCliOption TimeoutOption;
extern const TCliOption ConnectTimeoutOption;
extern const TCliOption StallTimeoutOption;
extern const TCliOption IniOption;
extern const TCliOption JsonOption;
extern const TCliOption QuietOption;
extern const TCliOption VerboseOption;
extern const TCliOption LogOption;
extern const TCliOption RecordOption;
extern const TCliOption ForceOption;
extern const TCliOption ProcessorsOption;
// Given by a command on several ports to the process it starts for each
// port (not shown in the help): see Parallelrun.h.
extern const TCliOption WorkerOption;
extern const TCliOption HelpOption;

// What every command that talks to a device takes: the port, the line, the
// INI, the output and the log and record files.
std::vector<TCliOption> DeviceOptions();
// The limits of the wait for the device's answers (every device command but
// params receive, which waits for lines with --timeout and --idle).
std::vector<TCliOption> AnswerLimitOptions();

// A shared option's help in a command's own words: the option's long name
// and its lines.
using TOwnWords = std::pair<const char*, const char*>;

// The help's lines for the options: "  -p, --port PORT      COMn ...", the
// help's further lines under its first one. ownWords replaces the help of
// the options it names.
std::string OptionsHelp(const std::vector<TCliOption>& options, const std::vector<TOwnWords>& ownWords = {});
