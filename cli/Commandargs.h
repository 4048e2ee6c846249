// What a command gets from the table's parse of its words (Commandtable.h):
// its row, the options and positional words, whether --json was given and
// the ports named; and the one way a command ends before it has run: its
// message, the usage when it helps, and the done events --json promises.
#pragma once

#include <string>
#include <vector>

#include "cli/Cliargs.h"

struct TSubcommand;

struct TCommandArgs {
  const TSubcommand* Command = nullptr;
  std::string Name;                // "download", "params send"
  std::vector<std::string> Words;  // the words after the name, as given
  TCliArgs Parsed;
  bool Json = false;
  std::vector<std::string> Ports;  // -p values in the order given

  // "qmss download: " for messages.
  std::string Prefix() const { return "qmss " + Name + ": "; }
  // The command ends before any run with code: "qmss NAME: message" on
  // stderr (with the command's help when withUsage) and, for a command that
  // talks to a device, the done events of --json. Returns code.
  int Refuse(int code, const std::string& message, bool withUsage = false) const;
};

// Whether --json stands among the words (before a "--"): known before they
// are parsed, so that a usage error can still end with its done event.
bool JsonAsked(const std::vector<std::string>& words);
// The ports the words name (-p X, --port X, --port=X), before they are parsed.
std::vector<std::string> PortsAsked(const std::vector<std::string>& words);

// The done events of a run that ended before it started (a usage error, a
// refused file, a port that did not open), so that a --json reader always
// gets one done line per port, and with several ports the summary after
// them. Nothing without json.
void PrintEarlyDone(bool json, const std::vector<std::string>& ports, int code, const std::string& why);
