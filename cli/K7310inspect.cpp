#include "cli/K7310inspect.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "cli/Exitcodes.h"
#include "comm/Channelcodes.h"

const char* const NotRestartedAdvice =
    "the device did not restart and may be left in its boot loader: switch the scale off and on before it is used";

const char* const ProcessorWords[K7310ProcessorCount] = {"main", "display", "lccomm", "ethernet"};

namespace {
// Bytes both ways of one 256-byte read: command, address, length, their
// acknowledges and the data.
constexpr int64_t ReadOverheadBytes = 2 + 1 + 5 + 1 + 2 + 1;
constexpr int64_t RunSetupBytes = 200;  // connects, Go, the final reboot
}  // namespace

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
    wanted[found - std::begin(ProcessorWords)] = true;
    any = true;
  }
  if (!any) error = "--processors names no processor (main, display, lccomm, ethernet)";
  return any;
}

int CheckDeviceKind(const TCommandArgs& args, size_t words, const std::string& missing, bool trxAllowed) {
  const std::vector<std::string>& positional = args.Parsed.Positional();
  if (positional.size() != words) return args.Refuse(ExitUsage, missing, true);
  const std::string& kind = positional[0];
  if (kind != "k7310" && !(trxAllowed && kind == "trx5170l"))
    return args.Refuse(ExitUsage, "unknown device \"" + kind + "\" (" + (trxAllowed ? "k7310 or trx5170l" : "k7310") + ")");
  if (kind == "trx5170l" && args.Parsed.Has("--processors")) return args.Refuse(ExitUsage, "--processors is for the K7310");
  return -1;
}

void K7310Look(TDeviceCommand& command, std::shared_ptr<CmK7310Job> job, const std::string& logOperation,
               const std::string& recordOperation, int64_t dataBytes) {
  command.Kind = "k7310";
  command.LogOperation = logOperation;
  command.RecordOperation = recordOperation;
  command.Operation = OpSwDlK7310;
  command.Factory = [job](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmRead7310>(model, settings, job);
  };
  for (const K7310Processor& processor : K7310Processors) command.PartNames.push_back(processor.Name);
  command.K7310 = true;
  command.RunBytes = RunSetupBytes * K7310ProcessorCount + dataBytes + (dataBytes + 255) / 256 * ReadOverheadBytes;
}

bool DeviceRestarted(const TDeviceRun& run, const CmK7310Job& job) {
  if (!run.Completed()) return false;
  return std::none_of(std::begin(job.Units), std::end(job.Units),
                      [](const CmK7310Unit& unit) { return unit.Wanted && unit.Protected; });
}

std::string SilenceText(const CmK7310Unit& unit) {
  if (unit.Skipped) return "not reached: the main processor did not answer";
  if (unit.Silence == CmSilence::RouteNotHeld) return "not reached: the route did not hold, the main processor answered";
  if (unit.Unsettled)
    return "reads at device address " + HexText(K7310FlashBase + unit.UnsettledOffset, 8) + " did not agree " +
           std::to_string(CmRead7310::ReadsToAgree) + " times: check the line";
  if (unit.Silence == CmSilence::WrongLine)
    return "answers at the wrong rate or parity: check --baud and --parity against the boot loader's";
  return "no answer";
}

std::string HexText(int64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<long long>(value));
  return text;
}
