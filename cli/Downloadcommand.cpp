// qmss download k7310|trx5170l FILE --port PORT: a firmware download through
// the operation's channel, as the download view runs it: the file loaded
// through the controller, the run started, its progress shown from the
// channel's run status, until the run has completed, failed, timed out or
// been stopped. The file is checked before any port is opened, once also
// when several ports each get a process of their own.
#include <memory>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/Figuretext.h"
#include "cli/Imageshapes.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "comm/K7310map.h"
#include "core/Imagechecksum.h"
#include "core/Modelswdl.h"
#include "core/Operations.h"
#include "core/Runlimits.h"
#include "core/Runparts.h"
#include "core/Useraction.h"

namespace {

// What the image holds, one line; false when a K7310 image has nothing for
// any processor (the run would end at once without talking to the device).
bool DescribeImage(const HexFile& image, bool k7310, std::string& text) {
  if (!k7310) {
    text = "used length " + std::to_string(image.UsedLength()) + ", " + std::to_string(image.FilledCount()) +
           " bytes with data";
    return true;
  }
  bool any = false;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const int32_t used = ProcessorUsedLength(image, p);
    if (used <= 0) continue;
    text += std::string(text.empty() ? "" : ", ") + K7310Processors[p].Name + " " + std::to_string(used) + " bytes";
    any = true;
  }
  return any;
}

}  // namespace

int RunDownloadCommand(const TCommandArgs& args) {
  const TCliArgs& parsed = args.Parsed;
  if (parsed.Positional().size() != 2) return args.Refuse(ExitUsage, "give the device kind and one HEX file", true);
  const std::string& kind = parsed.Positional()[0];
  const std::string& fileName = parsed.Positional()[1];
  if (kind != "k7310" && kind != "trx5170l")
    return args.Refuse(ExitUsage, "unknown device \"" + kind + "\" (k7310 or trx5170l)");
  const bool k7310 = kind == "k7310";
  const uint8_t operation = k7310 ? OpSwDlK7310 : OpSwDlTrx5170;
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;

  // The file is read, as the operation reads it, before the port is opened:
  // a file that is no good never touches the device.
  std::shared_ptr<HexFile> image;
  {
    TModelSwDl reader;
    reader.SetOperation(operation);
    try {
      image = reader.PrepareImage(fileName);
    } catch (const HexFileError& e) {
      return args.Refuse(ExitUsage, e.what());
    }
  }
  const HexLoadReport& report = image->Report();
  if (!report.Clean()) {
    std::fputs(LoadReportLines(report, args.Prefix() + fileName + ": ").c_str(), stderr);
    if (!parsed.Has("--force")) {
      std::fprintf(stderr, "%snot downloaded; check the file, or give --force to download it as read\n",
                   args.Prefix().c_str());
      PrintEarlyDone(options.Json, args.Ports, ExitLoadReport, "the load report of " + fileName + " shows problems");
      return ExitLoadReport;
    }
  }
  std::string contents;
  if (!DescribeImage(*image, k7310, contents))
    return args.Refuse(ExitUsage,
                       fileName + " holds no data for any of the four processors (0x08000000 to 0x080AFFFF)");
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  TDeviceCommand c;
  c.Kind = kind;
  c.LogOperation = FindOperation(operation)->Name;
  c.RecordOperation = "download " + kind;
  c.File = fileName;
  c.ImageSums = ImageChecksum(*image);
  c.Operation = operation;
  c.PartUnits = DownloadPartUnits(*image, k7310);
  if (k7310)
    for (const K7310Processor& processor : K7310Processors) c.PartNames.push_back(processor.Name);
  c.VerifyPass = k7310;
  c.Success = k7310 ? TRunVerdict::Verified : TRunVerdict::Done;
  c.K7310 = k7310;
  c.RunBytes = k7310 ? K7310RunBytes(*image) : Trx5170RunBytes(*image);
  c.Subject = fileName + " (" + contents + ") to ";
  c.WholeName = "image";
  c.MayLeaveIncomplete = true;
  c.CompletedText = k7310 ? "done, every part verified" : "done";
  c.Prepare = [&](TDeviceRun& run, std::string&) {
    UASwDlFileLoad load;
    load.FileName = fileName;
    load.Prepared = image;
    run.Host().TheController().Execute(load);
    return -1;
  };
  c.StartFields = [&](TJsonLine& start) {
    if (!k7310) return;
    std::string parts = "[";
    for (size_t p = 0; p < c.PartUnits.size(); ++p) {
      if (c.PartUnits[p] <= 0) continue;
      parts += std::string(parts.size() > 1 ? "," : "") +
               TJsonLine().Integer("index", static_cast<int64_t>(p)).Text("name", c.PartNames[p])
                   .Integer("bytes", c.PartUnits[p]).Get();
    }
    start.Raw("parts", parts + "]");
  };
  // The closing line, and the done event's figures of the whole run.
  std::string summary;
  std::vector<std::string> verified;
  c.Closing = [&](TDeviceRun& run, int code) {
    const TRunFigures f = run.Figures().Figures();
    for (int p : run.Figures().VerifiedParts())
      if (static_cast<size_t>(p) < c.PartNames.size()) verified.push_back(c.PartNames[static_cast<size_t>(p)]);
    summary = SummaryLine(code == ExitDone, k7310 ? "verified" : "downloaded", f, "bytes",
                          static_cast<int>(verified.size()), k7310 ? run.Figures().PartsWithData() : 0);
    run.Progress().Error(run.Prefix() + summary);
  };
  c.DoneFields = [&](TDeviceRun& run, TJsonLine& done) {
    done.Integer("bytes_total", run.Figures().TotalUnits());
    if (k7310) done.Texts("parts_verified", verified);
    done.Text("summary", summary);
  };
  return RunOnDevice(args, options, c);
}
