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

int IdentifyTrx5170(const TCommandArgs& args, const TDeviceOptions& options) {
  auto identity = std::make_shared<CmTrx5170Identity>();
  TDeviceCommand c;
  c.Kind = "trx5170l";
  LookCommand(c, Trx5170IdentifyLook(identity));
  c.Bytes = TRunBytes::None;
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

int IdentifyK7310(const TCommandArgs& args, const TDeviceOptions& options, const bool (&wanted)[K7310ProcessorCount]) {
  auto job = std::make_shared<CmK7310Job>();
  std::copy(std::begin(wanted), std::end(wanted), std::begin(job->Wanted));
  TDeviceCommand c;
  c.Kind = "k7310";
  LookCommand(c, K7310IdentifyLook(job));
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
        codes.push_back(HexNumber(code, 2));
        codeText += (codeText.empty() ? "" : " ") + HexNumber(code, 2);
      }
      const std::string why = unit.Answered ? K7310HalfAnswer : SilenceText(unit);
      if (run.Json()) {
        TJsonLine event("processor");
        event.Integer("index", p).Text("name", K7310Processors[p].Name).Bool("answers", unit.Answered);
        if (unit.Identified)
          event.Text("boot_loader_version", HexNumber(unit.BootVersion, 2)).Text("version", HexNumber(unit.VersionByte, 2))
              .Raw("option_bytes",
                   "[" + std::to_string(unit.OptionBytes[0]) + "," + std::to_string(unit.OptionBytes[1]) + "]")
              .Text("product_id", HexNumber(unit.ProductId, 4)).Texts("commands", codes).Raw("cause", "null");
        else
          event.Raw("boot_loader_version", "null").Raw("product_id", "null").Texts("commands", {}).Text("cause", why);
        event.Print();
      }
      if (!table) continue;
      if (unit.Identified)
        std::fprintf(table, "%-24s %-12s %-12s %-10s %s\n", K7310Processors[p].Name, HexNumber(unit.BootVersion, 2).c_str(),
                     (HexNumber(unit.VersionByte, 2) + " " + std::to_string(unit.OptionBytes[0]) + "/" +
                      std::to_string(unit.OptionBytes[1]))
                         .c_str(),
                     HexNumber(unit.ProductId, 4).c_str(), codeText.c_str());
      else
        std::fprintf(table, "%-24s %s\n", K7310Processors[p].Name, why.c_str());
    }
    if (table) std::fflush(table);
    const TLookFinding finding = K7310IdentifyFinding(*job);
    TDeviceVerdict v;
    v.Code = ExitOf(finding.End);
    v.Units = finding.Units;
    v.Cause = finding.Cause;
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
