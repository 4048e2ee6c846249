// qmss read k7310 -o FILE.hex: each processor's flash read with Read Memory
// into one total HEX file, the parts where the total hex file places them;
// nothing is erased or written on the device, and the run ends with the final
// reboot. The file is checked before the run (not a folder, room for the
// largest file the read can give) and written whole or not at all; when the
// write fails anyway, the data read is kept and the message says where.
#include <cstdio>
#include <memory>

#include "cli/Backupfile.h"
#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/Downloadlog.h"
#include "cli/Figuretext.h"
#include "cli/K7310inspect.h"
#include "cli/Parallelrun.h"
#include "cli/Exitcodes.h"
#include "core/Backupimage.h"

int RunReadCommand(const TCommandArgs& args) {
  if (const int code = CheckDeviceKind(args, 1, "give the device kind", false); code >= 0) return code;
  const TCliArgs& parsed = args.Parsed;
  if (!parsed.Has("--out")) return args.Refuse(ExitUsage, "give the HEX file to write with -o FILE.hex", true);
  if (args.Ports.size() > 1 && parsed.Value("--out").find("{port}") == std::string::npos)
    return args.Refuse(ExitUsage, "with several ports -o must hold {port}, e.g. -o backup-{port}.hex");
  bool wanted[K7310ProcessorCount];
  std::string error;
  if (!ParseProcessors(parsed, wanted, error)) return args.Refuse(ExitUsage, error);
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;
  const uint64_t fileBound = BackupHexSizeBound(K7310BackupParts(wanted));

  // Each port's file, and room for all of them, before any device is touched.
  std::string out = parsed.Value("--out");
  for (size_t at = out.find("{port}"); at != std::string::npos; at = out.find("{port}", at))
    out.replace(at, 6, PortFileName(options.Line().PortText));
  if (!CheckBackupTarget(out, fileBound * options.Lines.size(), error)) return args.Refuse(ExitUsage, error);
  if (FILE* probe = std::fopen((out + ".part").c_str(), "wb")) {
    std::fclose(probe);
    std::remove((out + ".part").c_str());
  } else {
    return args.Refuse(ExitUsage, "cannot write " + out + ": check the folder and its permissions");
  }
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  auto job = std::make_shared<CmK7310Job>();
  std::copy(std::begin(wanted), std::end(wanted), std::begin(job->Wanted));
  TDeviceCommand c;
  c.Kind = "k7310";
  const TRunLook look = K7310BackupLook(job, out);
  LookCommand(c, look);
  int64_t firmware = 0;  // bytes of the parts up to their erased space
  c.Conclude = [&](TDeviceRun&) {
    const TLookFinding finding = look.Conclude();
    TDeviceVerdict v;
    v.Code = ExitOf(finding.End);
    v.Cause = finding.Cause;
    // A processor that gave nothing: the others can be backed up without it.
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted || (unit.Complete && !unit.Protected)) continue;
      if (!unit.Protected)
        v.Cause += std::string(" (give --processors without ") + ProcessorWords[p] + " to back up the others)";
      break;
    }
    if (finding.End == TLookEnd::Done) firmware = K7310FirmwareBytes(*job);
    return v;
  };
  c.Closing = [&](TDeviceRun& run, int code) {
    if (code != ExitDone) return;
    if (!run.Quiet() && !run.Json())
      for (int p = 0; p < K7310ProcessorCount; ++p) {
        if (!job->Units[p].Wanted) continue;
        char line[96];
        std::snprintf(line, sizeof line, "%-24s %s bytes", K7310Processors[p].Name,
                      GroupedNumber(static_cast<int64_t>(UsedFlashLength(job->Units[p].Flash))).c_str());
        run.Progress().Error(run.Prefix() + line);
      }
    run.Progress().Error(run.Prefix() + "wrote " + out + " (" + GroupedNumber(firmware) + " bytes of firmware) in " +
                         SecondsText(run.Seconds()));
  };
  return RunOnDevice(args, options, c);
}
