// qmss identify k7310|trx5170l: who answers on the line, without changing
// anything. The K7310's boot loaders are asked who they are (Get, Get
// Version, Get ID) and the run ends with the final reboot; the TRX5170L gets
// its connect and the boot-loader revision request, and is left as a stopped
// download leaves it.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/K7310inspect.h"
#include "cli/Lineoptions.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "comm/Commident5170.h"

namespace {

std::string PrintableOrHex(const std::vector<uint8_t>& bytes) {
  const bool printable = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
  std::string text;
  for (uint8_t b : bytes) {
    if (printable) {
      text += static_cast<char>(b);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
      text += hex;
    }
  }
  return text;
}

int IdentifyTrx5170(const TCommandArgs& args, const TDeviceOptions& options) {
  auto identity = std::make_shared<CmTrx5170Identity>();
  TDeviceCommand c;
  c.Kind = "trx5170l";
  c.LogOperation = "Identify - TRX5170L";
  c.RecordOperation = "identify trx5170l";
  c.Operation = OpSwDlTrx5170;
  c.Factory = [identity](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmIdent5170>(model, settings, identity);
  };
  c.PartUnits = {1};
  c.UnitWord = "answers";
  c.Bytes = TRunBytes::None;
  c.RunBytes = 64;
  c.Conclude = [&](TDeviceRun& run) {
    if (FILE* table = run.Table()) {
      std::fprintf(table, "TRX5170L boot loader on %s\n  revision  %s\n", PortDescription(run.Line()).c_str(),
                   PrintableOrHex(identity->Revision).c_str());
      std::fflush(table);
    }
    TDeviceVerdict v;
    v.Units = 1;
    return v;
  };
  c.DoneFields = [&](TDeviceRun& run, TJsonLine& done) {
    if (run.Completed()) done.Text("revision", PrintableOrHex(identity->Revision));
  };
  return RunOnDevice(args, options, c);
}

// The words of a processor that answered its connect but not the questions.
const char* const HalfAnswer = "answered its connect but not Get, Get Version and Get ID";

int IdentifyK7310(const TCommandArgs& args, const TDeviceOptions& options, const bool (&wanted)[K7310ProcessorCount]) {
  auto job = std::make_shared<CmK7310Job>();
  job->Task = CmK7310Task::Identify;
  std::copy(std::begin(wanted), std::end(wanted), std::begin(job->Wanted));
  TDeviceCommand c;
  K7310Look(c, job, "Identify - K7310", "identify k7310", 0);
  c.PartUnits.assign(K7310ProcessorCount, 0);
  c.UnitWord = "processors";
  c.CountsUnits = false;
  c.Bytes = TRunBytes::None;
  const int64_t asked = std::count(std::begin(wanted), std::end(wanted), true);
  c.StartFields = [asked](TJsonLine& start) { start.Integer("processors", asked); };
  int answered = 0;
  c.Conclude = [&](TDeviceRun& run) {
    FILE* table = run.Table();
    if (table)
      std::fprintf(table, "%-24s %-12s %-12s %-10s %s\n", "processor", "boot loader", "Get Version", "product id",
                   "commands (Get)");
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted) continue;
      if (unit.Answered) ++answered;
      std::vector<std::string> codes;
      std::string codeText;
      for (uint8_t code : unit.Commands) {
        codes.push_back(HexText(code, 2));
        codeText += (codeText.empty() ? "" : " ") + HexText(code, 2);
      }
      const std::string why = unit.Answered ? HalfAnswer : SilenceText(unit);
      if (run.Json()) {
        TJsonLine event("processor");
        event.Integer("index", p).Text("name", K7310Processors[p].Name).Bool("answers", unit.Answered);
        if (unit.Identified)
          event.Text("boot_loader_version", HexText(unit.BootVersion, 2)).Text("version", HexText(unit.VersionByte, 2))
              .Raw("option_bytes",
                   "[" + std::to_string(unit.OptionBytes[0]) + "," + std::to_string(unit.OptionBytes[1]) + "]")
              .Text("product_id", HexText(unit.ProductId, 4)).Texts("commands", codes).Raw("cause", "null");
        else
          event.Raw("boot_loader_version", "null").Raw("product_id", "null").Texts("commands", {}).Text("cause", why);
        event.Print();
      }
      if (!table) continue;
      if (unit.Identified)
        std::fprintf(table, "%-24s %-12s %-12s %-10s %s\n", K7310Processors[p].Name, HexText(unit.BootVersion, 2).c_str(),
                     (HexText(unit.VersionByte, 2) + " " + std::to_string(unit.OptionBytes[0]) + "/" +
                      std::to_string(unit.OptionBytes[1]))
                         .c_str(),
                     HexText(unit.ProductId, 4).c_str(), codeText.c_str());
      else
        std::fprintf(table, "%-24s %s\n", K7310Processors[p].Name, why.c_str());
    }
    if (table) std::fflush(table);
    // A device may lack processors: only the main one (or, without it in the
    // run, any one) must answer.
    TDeviceVerdict v;
    const bool ok = job->Wanted[0] ? job->Units[0].Answered : answered > 0;
    v.Code = ok ? ExitDone : ExitNoAnswer;
    v.Units = answered;
    if (!ok)
      v.Cause = job->Wanted[0] ? "the main processor did not answer: " + SilenceText(job->Units[0])
                               : "no processor answered";
    return v;
  };
  c.DoneFields = [&](TDeviceRun& run, TJsonLine& done) {
    if (run.Completed()) done.Integer("processors", answered);
  };
  return RunOnDevice(args, options, c);
}

}  // namespace

int RunIdentifyCommand(const TCommandArgs& args) {
  if (const int code = CheckDeviceKind(args, 1, "give the device kind", true); code >= 0) return code;
  bool wanted[K7310ProcessorCount];
  std::string error;
  if (!ParseProcessors(args.Parsed, wanted, error)) return args.Refuse(ExitUsage, error);
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);
  if (args.Parsed.Positional()[0] == "trx5170l") return IdentifyTrx5170(args, options);
  return IdentifyK7310(args, options, wanted);
}
