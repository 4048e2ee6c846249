// qmss params receive: the parameter upload, the lines the device sends,
// stored as the view's Stop stores them: after the first line, once the
// device has been silent for --idle seconds, or at Ctrl-C.
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/Downloadlog.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "core/Modelswdl.h"
#include "core/Operations.h"
#include "core/Runoutcome.h"
#include "core/Textfile.h"
#include "core/Useraction.h"

namespace {
constexpr double DefaultReceiveTimeoutSeconds = 60;
constexpr double DefaultIdleSeconds = 2;
// Where the view's Stop stores the lines, in the working folder.
const char* const StoreFile = "CPSTORE.TXT";
}  // namespace

int RunParamsReceiveCommand(const TCommandArgs& args) {
  const TCliArgs& parsed = args.Parsed;
  if (!parsed.Positional().empty()) return args.Refuse(ExitUsage, "takes no file (use --out FILE)", true);
  double idleSeconds = DefaultIdleSeconds;
  if (parsed.Has("--idle") && !ParseSeconds(parsed.Value("--idle"), idleSeconds))
    return args.Refuse(ExitUsage, "bad --idle \"" + parsed.Value("--idle") + "\" (seconds, greater than 0)");
  if (args.Ports.size() > 1 && parsed.Has("--out") && parsed.Value("--out").find("{port}") == std::string::npos)
    return args.Refuse(ExitUsage, "with several ports --out must hold {port}, e.g. --out params-{port}.txt");
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  const std::string port = PortFileName(options.Line().PortText);
  std::string out = parsed.Value("--out");
  for (size_t at = out.find("{port}"); at != std::string::npos; at = out.find("{port}", at)) out.replace(at, 6, port);
  // One port of several stores its own lines beside the others'.
  const std::string store = options.Worker ? "CPSTORE-" + port + ".TXT" : StoreFile;
  const uint8_t operation = parsed.Has("--test") ? OpParUlTest : OpParUlDownload;

  TDeviceCommand c;
  c.Kind = "params";
  c.RunEvents = false;
  c.LogOperation = FindOperation(operation)->Name;
  c.RecordOperation = "params receive";
  c.Operation = operation;
  c.PartUnits = {0};
  c.UnitWord = "lines";
  c.CountsUnits = false;
  c.Bytes = TRunBytes::FileSize;
  c.DefaultTimeout = DefaultReceiveTimeoutSeconds;
  c.ConnectLimit = false;
  c.StallLimit = false;
  c.ShowsProgress = false;
  c.Subject = "listening on ";
  size_t received = 0;
  bool stopping = false;
  std::vector<std::string> stored;
  // Stopping is the Stop button: the model ends the reception and raises
  // ReceiveStopped, which stores the lines below.
  auto stopReceiving = [&](TDeviceRun& run) {
    if (stopping) return;
    stopping = true;
    run.Host().RunSupervisor().StopRunTimer();
    run.StopTimer();
    UASwDlStart stop;
    run.Host().TheController().Execute(stop);
  };
  c.OnTimer = stopReceiving;
  c.OnSignal = [&](TDeviceRun& run) {
    stopReceiving(run);
    return true;
  };
  c.OnLimit = [&](TDeviceRun& run, TRunLimit) {
    // The only limit is the wait for the first line.
    run.Progress().Error(run.Prefix() + "no line within " + FormatSeconds(run.Line().TimeoutSeconds) + " s");
    stopReceiving(run);
    return true;
  };
  c.ResultsComplete = [](TDeviceRun&) { return false; };
  c.UnitsSoFar = [&] { return static_cast<int64_t>(received); };
  c.OnStatus = [&](TDeviceRun& run) {
    TModelSwDl& swdl = run.Host().TheModel().SwDl;
    if (swdl.ListChanged.exchange(false)) {
      std::string text;
      bool any = false;
      FILE* table = run.Table();
      while (swdl.TakeReceivedLine(text)) {
        if (run.Json()) TJsonLine("line").Text("text", text).Print();
        if (table) {
          std::fwrite(text.data(), 1, text.size(), table);
          std::fputc('\n', table);
        }
        ++received;
        any = true;
      }
      if (table) std::fflush(table);
      if (any && !stopping) {
        run.Host().RunSupervisor().StopRunTimer();
        run.StartTimer(static_cast<int>(idleSeconds * 1000.0));
      }
    }
    if (!swdl.ReceiveStopped.exchange(false)) return;
    TDeviceVerdict v;
    v.Units = static_cast<int64_t>(received);
    const std::vector<std::string> lines = swdl.DataLines();
    if (lines.empty()) {
      // Stopped by a signal: its code. Otherwise the device sent nothing at
      // all, or bytes that never made a line.
      v.Code = run.Host().StopSignal()      ? run.Host().StopExitCode()
               : run.Host().DeviceAnswered() ? ExitFailed
                                             : ExitNoAnswer;
      v.Cause = "nothing received";
      run.Finish(v);
      return;
    }
    try {
      WriteTextLines(store, lines);
      stored.push_back(store);
      if (!out.empty()) {
        WriteTextLines(out, lines);
        stored.push_back(out);
      }
    } catch (const TextFileError& e) {
      v.Code = ExitFailed;
      v.Cause = e.what();
      run.Finish(v);
      return;
    }
    // The record names the file the lines went to.
    c.File = stored.back();
    run.Finish(v);
  };
  c.Closing = [&](TDeviceRun& run, int code) {
    if (code != ExitDone) return;
    run.Progress().Error(run.Prefix() + std::to_string(received) + " " + UnitName(static_cast<int64_t>(received), "lines") + " stored in " + store +
                         (out.empty() ? "" : " and " + out));
  };
  c.DoneFields = [&](TDeviceRun&, TJsonLine& done) {
    done.Integer("lines", static_cast<int64_t>(received)).Texts("stored", stored);
  };
  return RunOnDevice(args, options, c);
}
