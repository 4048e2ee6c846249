/*
 * Helpers for the K7310 commands that only look at a device. One parses --processors into a flag
 * array indexed by ProcessorWords' order, and one checks the device-kind word. Others copy a
 * TRunLook's fields into a TDeviceCommand, judge whether the device was left running and map a
 * look's ending to an exit code.
 */
#include "cli/K7310inspect.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "cli/Exitcodes.h"
#include "comm/Channelcodes.h"

const char* const NotRestartedAdvice =
    "the device did not restart and may be left in its boot loader: switch the scale off and on before it is used";

const char* const ProcessorWords[K7310ProcessorCount] = {"main", "display", "lccomm", "ethernet"};

// The trailing comma makes the loop see the last word too. Empty words are skipped and repeats do
// nothing. For example, "main,,ethernet" sets only main and ethernet, while "," names nothing and
// fails.
bool ParseProcessors(const TCliArgs& parsed, bool (&wanted)[K7310ProcessorCount], std::string& error) {
  std::fill(std::begin(wanted), std::end(wanted), true);
  if (!parsed.Has("--processors")) return true;
  std::fill(std::begin(wanted), std::end(wanted), false);
  const std::string list = parsed.Value("--processors") + ",";
  bool any = false;
  for (size_t from = 0, comma = list.find(','); comma != std::string::npos;
       from = comma + 1, comma = list.find(',', from)) {
    const std::string word = list.substr(from, comma - from);
    if (word.empty()) continue;
    const auto* found = std::find_if(std::begin(ProcessorWords), std::end(ProcessorWords),
                                     [&](const char* name) { return word == name; });
    if (found == std::end(ProcessorWords)) {
      error = "unknown processor \"" + word + "\" in --processors (main, display, lccomm, ethernet)";
      return false;
    }
    // The word's position in ProcessorWords is its index in wanted.
    wanted[found - std::begin(ProcessorWords)] = true;
    any = true;
  }
  if (!any) error = "--processors names no processor (main, display, lccomm, ethernet)";
  return any;
}

// The word count is checked before the kind, and a wrong count is refused with the missing
// message. The result is -1 to go on, else the code returned by Refuse.
int CheckDeviceKind(const TCommandArgs& args, size_t words, const std::string& missing, bool trxAllowed) {
  const std::vector<std::string>& positional = args.Parsed.Positional();
  if (positional.size() != words) return args.Refuse(ExitUsage, missing, true);
  const std::string& kind = positional[0];
  if (kind != "k7310" && !(trxAllowed && kind == "trx5170l"))
    return args.Refuse(ExitUsage, "unknown device \"" + kind + "\" (" + (trxAllowed ? "k7310 or trx5170l" : "k7310") + ")");
  if (kind == "trx5170l" && args.Parsed.Has("--processors")) return args.Refuse(ExitUsage, "--processors is for the K7310");
  return -1;
}

void LookCommand(TDeviceCommand& command, const TRunLook& look) {
  command.LogOperation = look.LogOperation;
  command.RecordOperation = look.RecordOperation;
  command.File = look.File;
  command.Operation = look.Operation;
  command.Factory = look.Factory;
  command.PartUnits = look.PartUnits;
  command.PartNames = look.PartNames;
  command.UnitWord = look.UnitWord;
  command.Success = look.Success;
  command.K7310 = look.K7310;
  command.RunBytes = look.RunBytes;
}

// False for any run that did not complete. Otherwise the device is taken to be running unless some
// wanted unit was held by read protection.
bool DeviceRestarted(const TDeviceRun& run, const CmK7310Job& job) {
  if (!run.Completed()) return false;
  return std::none_of(std::begin(job.Units), std::end(job.Units),
                      [](const CmK7310Unit& unit) { return unit.Wanted && unit.Protected; });
}

int ExitOf(TLookEnd end) {
  switch (end) {
    case TLookEnd::Done: return ExitDone;
    case TLookEnd::Differs: return ExitDiffers;
    case TLookEnd::Protected: return ExitProtected;
    case TLookEnd::NoAnswer: return ExitNoAnswer;
    case TLookEnd::Failed: return ExitFailed;
  }
  // Reached only for a value outside the listed enumerators.
  return ExitFailed;
}
