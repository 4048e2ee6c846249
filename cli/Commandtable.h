// The table of qmss's subcommands: each row its name, the overview's line,
// its usage, its own options (the shared ones are declared once, in
// Sharedoptions.h), the exit codes it can give and the function that runs
// it. The words of a command are parsed here, once, against its row's
// options; the command gets them parsed (Commandargs.h).
#pragma once

#include <string>
#include <vector>

#include "cli/Commandargs.h"
#include "cli/Exitcodes.h"
#include "cli/Sharedoptions.h"

struct TSubcommand {
  const char* Name;     // "download"; an action of a command is a row of its own: "params send"
  const char* Summary;  // the overview's line (for a command of several rows: the first row's)
  const char* Usage;    // "Usage: qmss ..." and what the command does, with line ends
  std::vector<TCliOption> Options;  // its own, besides the shared ones below
  bool TalksToDevice = false;       // takes DeviceOptions(), runs the library's model, ends with done events
  bool LimitsAnswers = false;       // takes AnswerLimitOptions() too
  std::vector<TOwnWords> OwnWords;  // a shared option's help in this command's words
  std::vector<TExitUse> Exits;      // the codes it can end with
  int (*Run)(const TCommandArgs& args) = nullptr;
  bool OwnParser = false;           // parses its words itself (qmss sim)
};

const std::vector<TSubcommand>& Subcommands();

// Every option the row takes, the shared ones included, and -h/--help.
std::vector<TCliOption> OptionsOf(const TSubcommand& command);
// What "qmss NAME --help" prints.
std::string CommandHelp(const TSubcommand& command);
// What "qmss --help" prints.
std::string OverviewHelp();

// The whole command line after the program's name; the exit code.
int RunQmss(const std::vector<std::string>& words);
