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
#include "cli/Exitcodes.h"
#include "cli/Figuretext.h"
#include "cli/K7310inspect.h"
#include "cli/Parallelrun.h"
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
  std::string writtenAt;  // where the backup went; empty: nowhere
  bool restartFailed = false;  // every block agreed and the file written, the device not restarted
  // The verdict of the read; the backup is written when every wanted
  // processor was read and agreed.
  const auto conclude = [&](TDeviceVerdict& v) {
    const TLookFinding finding = look.Conclude();
    v.Code = ExitOf(finding.End);
    v.Cause = finding.Cause;
    writtenAt = finding.WrittenAt;
    // A processor that gave nothing: the others can be backed up without it.
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted || (unit.Complete && !unit.Protected)) continue;
      if (!unit.Protected)
        v.Cause += std::string(" (give --processors without ") + ProcessorWords[p] + " to back up the others)";
      break;
    }
    if (!writtenAt.empty()) firmware = K7310FirmwareBytes(*job);
  };
  c.Conclude = [&](TDeviceRun&) {
    TDeviceVerdict v;
    conclude(v);
    return v;
  };
  // The run ended before the device was started again (its final reboot
  // went unanswered, a limit or a signal came meanwhile): a backup whose
  // every block was read and agreed is right, and is written all the same.
  // The run still failed: the device may be left in its boot loader.
  c.Salvage = [&](TDeviceRun&, TDeviceVerdict& v) {
    if (!K7310EveryBlockAgreed(*job)) return false;
    const std::string why = v.Cause;
    TDeviceVerdict written;
    conclude(written);
    restartFailed = true;
    if (!IsSignalExit(v.Code)) v.Code = ExitFailed;
    v.Cause = "every block was read and agreed, but the device was not restarted" +
              (why.empty() ? std::string() : " (" + why + ")");
    if (!written.Cause.empty()) v.Cause += "; " + written.Cause;
    return true;
  };
  c.DoneFields = [&](TDeviceRun& run, TJsonLine& done) {
    if (writtenAt.empty())
      done.Raw("written", "null");
    else
      done.Text("written", writtenAt);
    done.Bool("restarted", DeviceRestarted(run, *job));
  };
  c.Closing = [&](TDeviceRun& run, int code) {
    if (code != ExitDone && !restartFailed) return;
    if (writtenAt != out) {
      if (restartFailed) run.Progress().Error(run.Prefix() + NotRestartedAdvice);
      return;
    }
    if (!run.Quiet() && !run.Json())
      for (int p = 0; p < K7310ProcessorCount; ++p) {
        if (!job->Units[p].Wanted) continue;
        char line[96];
        std::snprintf(line, sizeof line, "%-24s %s bytes", K7310Processors[p].Name,
                      GroupedNumber(static_cast<int64_t>(UsedFlashLength(job->Units[p].Flash))).c_str());
        run.Progress().Error(run.Prefix() + line);
      }
    run.Progress().Error(run.Prefix() + "wrote " + out + " (" + GroupedNumber(firmware) + " bytes of firmware) in " +
                         SecondsText(run.Seconds()) + (restartFailed ? "; the backup is complete" : ""));
    if (restartFailed) run.Progress().Error(run.Prefix() + NotRestartedAdvice);
  };
  return RunOnDevice(args, options, c);
}
