// qmss params diff FILE: the device's parameters compared with a parameter
// file, read with the parameter download's read request and its send/skip
// rule; nothing is written.
#include <cstdio>
#include <map>
#include <memory>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/K7310inspect.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "comm/Commpardiff.h"
#include "core/Modelswdl.h"
#include "core/Parameterline.h"
#include "core/Runoutcome.h"
#include "core/Textfile.h"
#include "core/Useraction.h"

namespace {

// Pads text with spaces on the right up to width, so "Abc" at width 10 gains 7 spaces; text
// already at or past width comes back unchanged, so a long value widens its row rather than being
// cut.
std::string Column(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The count followed by the word UnitName gives for that count out of "parameters", used in the
// closing "equal, N parameters" message.
std::string Counted(size_t count) { return std::to_string(count) + " " + UnitName(static_cast<int64_t>(count), "parameters"); }

}  // namespace

int RunParamsDiffCommand(const TCommandArgs& args) {
  if (args.Parsed.Positional().size() != 1) return args.Refuse(ExitUsage, "give one parameter file", true);
  const std::string fileName = args.Parsed.Positional()[0];
  TDeviceOptions options;
  // ReadDeviceOptions returns a non-negative exit code when the command must end there, and a
  // negative one to go on.
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;
  std::vector<TDiffItem> sequence;
  try {
    // The file is read before any port is opened, so an unreadable file ends as a usage refusal
    // without touching a device.
    sequence = ParameterDiffSequence(fileName);
  } catch (const TextFileError& e) {
    return args.Refuse(ExitUsage, e.what());
  }
  if (sequence.empty()) return args.Refuse(ExitUsage, fileName + " holds no parameter line to compare");
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  // Shared with the look built from it; Conclude reads the device values from this vector after
  // the run.
  auto values = std::make_shared<std::vector<CmDeviceValue>>();
  TDeviceCommand c;
  c.Kind = "params";
  const TRunLook look = ParamsDiffLook(values, sequence, fileName);
  LookCommand(c, look);
  c.Bytes = TRunBytes::FileSize;
  c.Prepare = [&](TDeviceRun& run, std::string& why) {
    return LoadParameterFile(run, fileName, why);
  };
  // Captured by reference in Conclude, Closing and DoneFields, all run by RunOnDevice before this
  // function returns.
  size_t differing = 0;
  c.Conclude = [&](TDeviceRun& run) {
    FILE* table = run.Table();
    if (table)
      std::fprintf(table, "No.  %s  %s  %s  differs\n", Column("Description", 24).c_str(), Column("File", 10).c_str(),
                   Column("Device", 10).c_str());
    // Bounded by both sizes, so when fewer device values came back than the file holds, only that
    // many parameters are compared.
    for (size_t i = 0; i < sequence.size() && i < values->size(); ++i) {
      const TDiffItem& item = sequence[i];
      const std::string& device = (*values)[i].Value;
      // An exact string comparison: "5" in the file against "05" from the device counts as
      // differing.
      const bool differs = device != item.FileValue;
      if (differs) ++differing;
      if (run.Json())
        TJsonLine("parameter").Integer("number", item.Number).Text("description", item.Description)
            .Text("file", item.FileValue).Text("device", device).Bool("differs", differs).Print();
      if (table) {
        char number[16];
        std::snprintf(number, sizeof number, "%3d", static_cast<int>(item.Number));
        std::fprintf(table, "%s  %s  %s  %s  %s\n", number, Column(item.Description, 24).c_str(),
                     Column(item.FileValue, 10).c_str(), Column(device, 10).c_str(), differs ? "*" : "");
      }
    }
    if (table) std::fflush(table);
    // The exit code comes from the look's finding, not from differing, which only feeds the
    // messages and the done fields.
    const TLookFinding finding = look.Conclude();
    TDeviceVerdict v;
    v.Units = finding.Units;
    v.Code = ExitOf(finding.End);
    v.Cause = finding.Cause;
    return v;
  };
  c.Closing = [&](TDeviceRun& run, int code) {
    if (code == ExitDone)
      run.Progress().Error(run.Prefix() + "equal, " + Counted(values->size()));
    else if (code == ExitDiffers)
      run.Progress().Error(run.Prefix() + std::to_string(differing) + " of " + std::to_string(values->size()) +
                           " parameters " + (differing == 1 ? "differs" : "differ"));
  };
  c.DoneFields = [&](TDeviceRun& run, TJsonLine& done) {
    // The counts are added only for a completed run.
    if (!run.Completed()) return;
    done.Integer("parameters", static_cast<int64_t>(values->size())).Integer("differing", static_cast<int64_t>(differing));
  };
  return RunOnDevice(args, options, c);
}
