// qmss verify k7310 FILE: the blocks of the device's flash that FILE holds
// data in, read and compared with it; nothing is erased or written, and the
// run ends with the final reboot.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/Exitcodes.h"
#include "cli/Figuretext.h"
#include "cli/Imageshapes.h"
#include "cli/K7310inspect.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "core/Modelswdl.h"
#include "core/Runparts.h"
#include "hex/Hexfile.h"

int RunVerifyCommand(const TCommandArgs& args) {
  if (const int code = CheckDeviceKind(args, 2, "give the device kind and one HEX file", false); code >= 0)
    return code;
  const TCliArgs& parsed = args.Parsed;
  const std::string fileName = parsed.Positional()[1];
  bool wanted[K7310ProcessorCount];
  std::string error;
  if (!ParseProcessors(parsed, wanted, error)) return args.Refuse(ExitUsage, error);
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;
  std::shared_ptr<HexFile> image;
  {
    TModelSwDl reader;
    reader.SetOperation(OpSwDlK7310);
    try {
      image = reader.PrepareImage(fileName);
    } catch (const HexFileError& e) {
      return args.Refuse(ExitUsage, e.what());
    }
  }
  if (!image->Report().Clean()) {
    std::fputs(LoadReportLines(image->Report(), args.Prefix() + fileName + ": ").c_str(), stderr);
    if (!parsed.Has("--force")) {
      std::fprintf(stderr, "%snot verified; check the file, or give --force to verify it as read\n",
                   args.Prefix().c_str());
      PrintEarlyDone(options.Json, args.Ports, ExitLoadReport, "the load report of " + fileName + " shows problems");
      return ExitLoadReport;
    }
  }
  // Bytes of each processor the run compares; a processor named with
  // --processors that the file holds nothing for is named.
  const std::vector<int64_t> compared = K7310ComparedParts(*image, wanted);
  std::string missing;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    if (wanted[p] && compared[static_cast<size_t>(p)] <= 0 && parsed.Has("--processors"))
      missing += std::string(missing.empty() ? "" : ", ") + K7310Processors[p].Name + " (" +
                 HexNumber(K7310Processors[p].RangeStart, 8) + " to " +
                 HexNumber(K7310Processors[p].RangeStart + K7310Processors[p].RangeSize - 1, 8) + ")";
  }
  if (!missing.empty())
    return args.Refuse(ExitUsage, fileName + " holds no data for " + missing +
                                      ": name only processors the file has data for in --processors");
  int64_t total = 0;
  for (int64_t bytes : compared) total += bytes;
  if (total == 0)
    return args.Refuse(ExitUsage, fileName + " holds no data for any of the four processors (0x08000000 to 0x080AFFFF)");
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  auto job = std::make_shared<CmK7310Job>();
  std::copy(std::begin(wanted), std::end(wanted), std::begin(job->Wanted));
  TDeviceCommand c;
  c.Kind = "k7310";
  LookCommand(c, K7310VerifyLook(job, image, fileName));
  bool restartFailed = false;  // every block compared, the device not started again
  // The table (or the processor events) and the verdict of a comparison
  // that ran to its end.
  const auto report = [&](TDeviceRun& run) {
    TDeviceVerdict v;
    FILE* table = run.Table();
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted) continue;
      const std::string name = K7310Processors[p].Name;
      const std::string verdict = K7310VerifyText(unit, p);
      if (run.Json()) {
        TJsonLine event("processor");
        event.Integer("index", p).Text("name", name).Integer("bytes", unit.Length)
            .Bool("equal", unit.Complete && !unit.Protected && unit.Differences == 0);
        if (unit.Complete && unit.Differences > 0)
          event.Text("first_difference", HexNumber(K7310Processors[p].RangeStart + unit.FirstDifference, 8))
              .Integer("differences", unit.Differences);
        event.Text("verdict", verdict).Print();
      }
      if (table) std::fprintf(table, "%-24s %s\n", name.c_str(), verdict.c_str());
    }
    const TLookFinding finding = K7310VerifyFinding(*job);
    v.Code = ExitOf(finding.End);
    v.Cause = finding.Cause;
    if (table) std::fflush(table);
    return v;
  };
  c.Conclude = report;
  // Every block was compared, and then the device was not started again (its
  // final reboot went unanswered, a limit or a signal came meanwhile): the
  // comparison is reported as it came out, and the run has failed all the
  // same. A difference keeps its own code, which says more than the failed
  // restart; an equal device ends with 1, never 0.
  c.Salvage = [&](TDeviceRun& run, TDeviceVerdict& v) {
    if (!K7310EveryBlockAgreed(*job)) return false;
    const TDeviceVerdict outcome = report(run);
    const std::string restart = "the device was not restarted" + (v.Cause.empty() ? std::string() : " (" + v.Cause + ")");
    if (!IsSignalExit(v.Code)) v.Code = outcome.Code == ExitDone ? ExitFailed : outcome.Code;
    v.Cause = (outcome.Code == ExitDone ? std::string("every block compared equal, but ") : outcome.Cause + "; ") +
              restart;
    restartFailed = true;
    return true;
  };
  c.DoneFields = [&](TDeviceRun& run, TJsonLine& done) { done.Bool("restarted", DeviceRestarted(run, *job)); };
  c.Closing = [&](TDeviceRun& run, int) {
    if (restartFailed) run.Progress().Error(run.Prefix() + NotRestartedAdvice);
  };
  return RunOnDevice(args, options, c);
}
