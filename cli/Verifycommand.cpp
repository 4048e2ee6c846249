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

namespace {

// A processor's line of the table, or its verdict in the processor event.
std::string VerdictText(const CmK7310Unit& unit, int p) {
  if (unit.Protected) return "refuses to be read (read protection)";
  if (!unit.Complete) return SilenceText(unit);
  if (unit.Differences == 0) return "equal";
  return "differs at " + HexText(K7310Processors[p].RangeStart + unit.FirstDifference, 8) + " (device address " +
         HexText(K7310FlashBase + unit.FirstDifference, 8) + "), " + GroupedNumber(unit.Differences) +
         (unit.Differences == 1 ? " byte differs" : " bytes differ");
}

}  // namespace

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
  std::vector<int64_t> compared;
  std::string missing;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const int32_t used = ProcessorUsedLength(*image, p);
    compared.push_back(wanted[p] && used > 0 ? used : 0);
    if (wanted[p] && used <= 0 && parsed.Has("--processors"))
      missing += std::string(missing.empty() ? "" : ", ") + K7310Processors[p].Name + " (" +
                 HexText(K7310Processors[p].RangeStart, 8) + " to " +
                 HexText(K7310Processors[p].RangeStart + K7310Processors[p].RangeSize - 1, 8) + ")";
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
  job->Task = CmK7310Task::Verify;
  std::copy(std::begin(wanted), std::end(wanted), std::begin(job->Wanted));
  job->File = image;
  TDeviceCommand c;
  K7310Look(c, job, "Verify - K7310", "verify k7310", total);
  c.File = fileName;
  c.PartUnits = compared;
  c.Success = TRunVerdict::Equal;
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
      const std::string verdict = VerdictText(unit, p);
      if (run.Json()) {
        TJsonLine event("processor");
        event.Integer("index", p).Text("name", name).Integer("bytes", unit.Length)
            .Bool("equal", unit.Complete && !unit.Protected && unit.Differences == 0);
        if (unit.Complete && unit.Differences > 0)
          event.Text("first_difference", HexText(K7310Processors[p].RangeStart + unit.FirstDifference, 8))
              .Integer("differences", unit.Differences);
        event.Text("verdict", verdict).Print();
      }
      if (table) std::fprintf(table, "%-24s %s\n", name.c_str(), verdict.c_str());
      // The worst of the processors: read protection, no answer, a difference.
      int code = ExitDone;
      std::string cause;
      if (unit.Protected) {
        code = ExitProtected;
        cause = "the device refuses to be read (read protection)";
      } else if (!unit.Complete) {
        code = unit.Silence == CmSilence::RouteNotHeld || unit.Unsettled ? ExitFailed : ExitNoAnswer;
        cause = name + ": " + SilenceText(unit);
      } else if (unit.Differences > 0) {
        code = ExitDiffers;
        cause = "the device differs from the file";
      }
      if (code > v.Code) {
        v.Code = code;
        v.Cause = cause;
      }
    }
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
    for (const CmK7310Unit& unit : job->Units)
      if (unit.Wanted && (!unit.Complete || unit.Protected)) return false;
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
