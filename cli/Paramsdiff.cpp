#include "cli/Paramsdiff.h"

#include <cstdio>
#include <map>
#include <memory>

#include "cli/Commands.h"
#include "cli/Inspectrun.h"
#include "core/Jsonline.h"
#include "cli/Lineoptions.h"
#include "cli/Paralleldownload.h"
#include "comm/Commpardiff.h"
#include "core/Modelswdl.h"
#include "core/Parameterline.h"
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

int Early(bool json, int code, const std::string& message) {
  std::fprintf(stderr, "qmss params diff: %s\n", message.c_str());
  PrintEarlyInspectDone(json, code, message);
  return code;
}

}  // namespace

int RunParamsDiff(const std::vector<std::string>& words, const TCliArgs& parsed) {
  const bool json = parsed.Has("--json");
  if (words.size() != 1) return Early(json, ExitUsage, "give one parameter file");
  const std::string& fileName = words[0];
  const std::vector<std::string> ports = parsed.Values("--port");
  if (ports.size() > 1 && parsed.Has("--log"))
    return Early(json, ExitUsage, "--log names the log of one port; with several ports each writes its own LOG-<port>.TXT");
  TLineOptions line;
  std::string error;
  for (const std::string& port : ports)
    if (!ReadLineOptions(parsed, 0, line, error, &port)) return Early(json, ExitUsage, error);
  if (ports.empty() && !ReadLineOptions(parsed, 0, line, error)) return Early(json, ExitUsage, error);

  std::vector<TDiffItem> sequence;
  try {
    sequence = DiffSequence(fileName);
  } catch (const TextFileError& e) {
    return Early(json, ExitUsage, e.what());
  }
  if (sequence.empty()) return Early(json, ExitUsage, fileName + " holds no parameter line to compare");

  if (ports.size() > 1) {
    std::vector<std::string> options;
    for (const char* name : {"--baud", "--parity", "--timeout", "--connect-timeout", "--ini", "--record"})
      if (parsed.Has(name)) {
        options.push_back(name);
        options.push_back(parsed.Value(name));
      }
    if (parsed.Has("--verbose")) options.push_back("--verbose");
    TDownloadOutput output;
    output.Json = json;
    output.Quiet = parsed.Has("--quiet");
    output.Verbose = parsed.Has("--verbose");
    return RunParallelDownloads({"params", "diff", fileName}, options, ports, output);
  }

  auto values = std::make_shared<std::vector<CmDeviceValue>>();
  TInspectOptions o;
  o.Command = "qmss params diff";
  o.Kind = "params";
  o.LogOperation = "Parameters compared with the device";
  o.RecordOperation = "params diff";
  o.File = fileName;
  o.Operation = OpParDl;
  o.PartUnits = {static_cast<int64_t>(sequence.size())};
  o.UnitWord = "parameters";
  o.K7310 = false;
  // Each read: a request of 7 bytes and an answer of 14.
  o.RunBytes = static_cast<int64_t>(sequence.size()) * 21;
  o.Line = line;
  o.Json = json;
  o.Quiet = parsed.Has("--quiet");
  o.Verbose = parsed.Has("--verbose");
  o.LogFile = parsed.Value("--log");
  o.RecordFile = parsed.Value("--record");
  o.Factory = [values](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmParDiff>(model, settings, values);
  };
  o.Prepare = [&](TCliHost& host, std::string& problem) {
    UASwDlFileLoad load;
    load.FileName = fileName;
    try {
      host.TheController().Execute(load);
    } catch (const TextFileError& e) {
      problem = e.what();
      return false;
    }
    return true;
  };
  auto printResults = [&] {
  if (!json) std::printf("No.  %s  %s  %s  differs\n", Column("Description", 24).c_str(), Column("File", 10).c_str(), Column("Device", 10).c_str());
  for (size_t i = 0; i < sequence.size() && i < values->size(); ++i) {
    const TDiffItem& item = sequence[i];
    const std::string& device = (*values)[i].Value;
    const bool differs = device != item.FileValue;
    if (json) {
      TJsonLine("parameter").Integer("number", item.Number).Text("description", item.Description)
          .Text("file", item.FileValue).Text("device", device).Bool("differs", differs).Print();
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "%3d", static_cast<int>(item.Number));
      std::printf("%s  %s  %s  %s  %s\n", number, Column(item.Description, 24).c_str(),
                  Column(item.FileValue, 10).c_str(), Column(device, 10).c_str(), differs ? "*" : "");
    }
  }
    std::fflush(stdout);
  };
  size_t differing = 0;
  const TInspectResult result = RunInspection(o, [&] {
    TInspectVerdict v;
    for (size_t i = 0; i < sequence.size() && i < values->size(); ++i)
      if ((*values)[i].Value != sequence[i].FileValue) ++differing;
    v.Units = static_cast<int64_t>(values->size());
    v.Code = differing > 0 ? ExitDiffers : ExitDone;
    v.Outcome = differing > 0 ? TRunVerdict::Differs : TRunVerdict::Equal;
    if (differing > 0) v.Cause = "the device differs from the file: " + std::to_string(differing) + " parameters";
    printResults();
    return v;
  }, [&](TJsonLine& done) { done.Integer("differing", static_cast<int64_t>(differing)); });
  if (result.Code == ExitDone)
    std::fprintf(stderr, "qmss params diff: equal, %zu parameters\n", values->size());
  return result.Code;
}
