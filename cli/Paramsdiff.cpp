// qmss params diff FILE: the device's parameters compared with a parameter
// file, read with the parameter download's read request and its send/skip
// rule; nothing is written.
#include <cstdio>
#include <map>
#include <memory>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "comm/Commpardiff.h"
#include "core/Modelswdl.h"
#include "core/Parameterline.h"
#include "core/Runoutcome.h"
#include "core/Textfile.h"
#include "core/Useraction.h"

namespace {

struct TDiffItem {
  int32_t Number = 0;
  std::string Description;
  std::string FileValue;
};

// The parameters in the order the parameter download sends them (the
// library's own rule), with the description of their line.
std::vector<TDiffItem> DiffSequence(const std::string& fileName) {
  TModelSwDl reader;
  reader.SetOperation(OpParDl);
  reader.LoadFile(fileName);
  std::map<int32_t, std::string> descriptions;
  for (const std::string& line : reader.DataLines()) {
    int32_t number = 0;
    std::string value, description;
    if (ParseParameterLine(line, number, value, description)) descriptions.emplace(number, description);
  }
  std::vector<TDiffItem> items;
  int32_t after = -1, number = 0;
  std::string value;
  while (reader.NextParameter(after, number, value)) {
    items.push_back({number, descriptions[number], value});
    after = number;
  }
  return items;
}

std::string Column(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Counted(size_t count) { return std::to_string(count) + " " + UnitName(static_cast<int64_t>(count), "parameters"); }

}  // namespace

int RunParamsDiffCommand(const TCommandArgs& args) {
  if (args.Parsed.Positional().size() != 1) return args.Refuse(ExitUsage, "give one parameter file", true);
  const std::string fileName = args.Parsed.Positional()[0];
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;
  std::vector<TDiffItem> sequence;
  try {
    sequence = DiffSequence(fileName);
  } catch (const TextFileError& e) {
    return args.Refuse(ExitUsage, e.what());
  }
  if (sequence.empty()) return args.Refuse(ExitUsage, fileName + " holds no parameter line to compare");
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  auto values = std::make_shared<std::vector<CmDeviceValue>>();
  TDeviceCommand c;
  c.Kind = "params";
  c.LogOperation = "Parameters compared with the device";
  c.RecordOperation = "params diff";
  c.File = fileName;
  c.Operation = OpParDl;
  c.Factory = [values](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmParDiff>(model, settings, values);
  };
  c.PartUnits = {static_cast<int64_t>(sequence.size())};
  c.UnitWord = "parameters";
  c.Success = TRunVerdict::Equal;
  c.Bytes = TRunBytes::FileSize;
  // Each read: a request of 7 bytes and an answer of 14.
  c.RunBytes = static_cast<int64_t>(sequence.size()) * 21;
  c.Prepare = [&](TDeviceRun& run, std::string& why) {
    UASwDlFileLoad load;
    load.FileName = fileName;
    try {
      run.Host().TheController().Execute(load);
    } catch (const TextFileError& e) {
      why = e.what();
      return static_cast<int>(ExitUsage);
    }
    return -1;
  };
  size_t differing = 0;
  c.Conclude = [&](TDeviceRun& run) {
    FILE* table = run.Table();
    if (table)
      std::fprintf(table, "No.  %s  %s  %s  differs\n", Column("Description", 24).c_str(), Column("File", 10).c_str(),
                   Column("Device", 10).c_str());
    for (size_t i = 0; i < sequence.size() && i < values->size(); ++i) {
      const TDiffItem& item = sequence[i];
      const std::string& device = (*values)[i].Value;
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
    TDeviceVerdict v;
    v.Units = static_cast<int64_t>(values->size());
    if (differing > 0) {
      v.Code = ExitDiffers;
      v.Cause = "the device differs from the file";
    }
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
    if (!run.Completed()) return;
    done.Integer("parameters", static_cast<int64_t>(values->size())).Integer("differing", static_cast<int64_t>(differing));
  };
  return RunOnDevice(args, options, c);
}
