// qmss verify k7310 FILE: the blocks of the device's flash that FILE holds
// data in, read and compared with it; nothing is erased or written, and the
// run ends with the final reboot.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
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
  c.Conclude = [&](TDeviceRun& run) {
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
  return RunOnDevice(args, options, c);
}
