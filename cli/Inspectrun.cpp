/*
 * Runs one read-only pass against a device on one port through a TCliHost: it opens the port, lets
 * the command prepare, works out the time-outs from the line's rate, sends the start action and
 * then blocks in host.Run until a callback finishes the host. The host's callbacks (text changed,
 * watch tick, stop, no answer, stall, time-out) share the locals captured by reference (started,
 * stopping, meter, runsBefore, lastHeardWhere) to draw progress on stderr, print --json events and
 * end the run. Once Run returns, the command's conclude decides the verdict, but only for a run
 * that completed. Otherwise the exit code comes from how it ended. The end writes the log line,
 * the run record when asked and the done event.
 */
#include "cli/Inspectrun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Downloadlog.h"
#include "cli/Figuretext.h"
#include "core/Jsonline.h"
#include "cli/Logevents.h"
#include "cli/Loglines.h"
#include "core/Runrecord.h"
#include "core/Runlimits.h"
#include "core/Sha256.h"
#include "comm/Portmap.h"
#include "core/Runmeter.h"
#include "core/Runoutcome.h"
#include "core/Runsupervisor.h"
#include "core/Useraction.h"

namespace {
// JSON progress events are printed at most once per this interval, and only when their text has
// changed.
constexpr auto ProgressEventInterval = std::chrono::milliseconds(100);
}  // namespace

// Prints nothing without --json. It reports a failed ending with zero bytes and zero seconds,
// because the run never started.
void PrintEarlyInspectDone(bool json, int code, const std::string& why) {
  if (!json) return;
  TJsonLine("done").Bool("ok", false).Integer("exit_code", code).Text("outcome", VerdictWord(TRunVerdict::Failed)).Integer("bytes", 0)
      .Number("seconds", 0, 1).Text("error", why).Print();
}

TInspectResult RunInspection(const TInspectOptions& o, const std::function<TInspectVerdict()>& conclude,
                             const std::function<void(TJsonLine&)>& doneFields) {
  TInspectResult result;
  TLineOptions line = o.Line;
  TRunRecord record;
  record.Time = RecordTimeNow();
  record.Station = StationName();
  record.Port = line.PortText;
  record.Operation = o.RecordOperation;
  record.File = o.File;

  TCliHost host(line.IniPath);
  // With no --log, the host logs to LOG.TXT and also to a per-port log file. With --log, only the
  // given file is used.
  host.SetLogFiles(o.LogFile.empty() ? "LOG.TXT" : o.LogFile, o.LogFile.empty() ? PortLogFileName(line.PortText) : "");
  host.ChannelFactory = o.Factory;
  TProgress progress(stderr, o.UnitWord);
  progress.SetQuiet(o.Json || o.Quiet);
  // Closes the progress line before the host prints a message of its own.
  host.OnBeforeMessage = [&] { progress.End(); };

  TRunMeter meter(o.PartUnits, false);
  std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
  // Counts from startTime. That is reset just before the start action, so the figures leave out
  // the time spent opening the port and preparing.
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count(); };
  bool started = false;
  bool stopping = false;
  int32_t runsBefore = 0;
  // Starts at -2 so that the first valid part index always differs from it, and the first part
  // event is printed.
  int lastPart = -2;
  int retries = 0;
  std::string lastProgress;
  std::chrono::steady_clock::time_point lastProgressTime{};
  std::string lastHeardWhere;
  // A first value until the answer wait is known after Prepare. It is set again from that wait
  // before the run starts.
  double lateSeconds = LateAfterSeconds(0);

  // Names where the run is, for stall messages. The part's name is used when the index is valid,
  // else "the device". An offset of 0 or more gives e.g. "main offset 4096"; otherwise the phase
  // name follows in parentheses.
  auto where = [&](const CmRunStatus& status) {
    std::string part = "the device";
    if (status.Part >= 0 && static_cast<size_t>(status.Part) < o.PartNames.size())
      part = o.PartNames[static_cast<size_t>(status.Part)];
    if (status.Offset >= 0) return part + " offset " + std::to_string(status.Offset);
    return part + " (" + PhaseName(status.Phase) + ")";
  };
  // Replaces the model's state text once the device has been silent for lateSeconds during a run
  // phase. For example, with lateSeconds 2 and 3.4 s of silence, a live display shows "waiting for
  // the device (3 s)". Done units are passed as -1 while the total is unknown, and the figures are
  // passed only after the start.
  auto draw = [&] {
    if (host.Finished()) return;
    TModelSwDl& swdl = host.TheModel().SwDl;
    const CmRunStatus& status = swdl.RunStatus();
    const TRunFigures f = meter.Figures();
    std::string state = swdl.StateText.Get();
    if (started && !stopping && IsRunPhase(status.Phase) && host.SecondsSilent() >= lateSeconds) {
      state = "waiting for the device";
      if (progress.IsLive()) state += " (" + FormatSeconds(std::floor(host.SecondsSilent())) + " s)";
    }
    const bool counting = status.TotalUnits > 0;
    progress.Show(state, swdl.AddressText.Get(), swdl.UnitText.Get(), counting ? static_cast<long>(status.DoneUnits) : -1,
                  counting ? static_cast<long>(status.TotalUnits) : 0, started ? &f : nullptr);
  };
  // Runs on each change of the model's texts. It feeds the meter and prints a part event when the
  // part index moves to a new valid part. It prints throttled progress events, and it ends the run
  // when the completed-run count rises.
  host.OnTextChanged = [&] {
    if (!started || host.Finished()) return;
    const CmRunStatus& status = host.TheModel().SwDl.RunStatus();
    meter.Update(status, seconds());
    if (o.Json && !o.PartNames.empty() && status.Part != CmRunStatus::NoPart && status.Part != lastPart &&
        static_cast<size_t>(status.Part) < o.PartNames.size()) {
      lastPart = status.Part;
      const auto part = static_cast<size_t>(status.Part);
      TJsonLine("part").Integer("index", status.Part).Text("name", o.PartNames[part]).Integer("bytes", o.PartUnits[part]).Print();
    }
    if (o.Json && IsRunPhase(status.Phase)) {
      const TRunFigures f = meter.Figures();
      TJsonLine progressLine("progress");
      progressLine.Text("phase", PhaseName(status.Phase));
      if (status.Part == CmRunStatus::NoPart)
        progressLine.Raw("part", "null");
      else
        progressLine.Integer("part", status.Part);
      progressLine.Number("percent", f.Fraction * 100, 1).Integer("bytes_done", f.UnitsDone).Integer("bytes_total", f.UnitsTotal);
      // The text compared leaves out rate, elapsed and time left, which are added only after the
      // check. A change in time alone therefore does not count as movement.
      const std::string moved = progressLine.Get();
      const auto now = std::chrono::steady_clock::now();
      if (moved != lastProgress && now - lastProgressTime >= ProgressEventInterval) {
        lastProgress = moved;
        lastProgressTime = now;
        progressLine.Number("bytes_per_s", f.Rate, 1).Number("elapsed_s", f.Seconds, 1).Number("left_s", f.SecondsLeft, 1, true);
        progressLine.Print();
      }
    }
    // Ignored while stopping, so that a run seen completing during an abort is not reported as
    // completed.
    if (!stopping && status.CompletedRuns > runsBefore) {
      meter.Completed(seconds());
      result.Completed = true;
      // Ends the host's run with ExitDone. The closing step needs both this code and Completed
      // before it calls conclude.
      host.Finish(ExitDone);
      return;
    }
    draw();
  };
  // On each watch tick, records where the device was last heard, for the stall message. It
  // advances the meter's clock so that rate and time left keep updating during silence.
  host.OnWatchTick = [&](bool heard) {
    if (!started || host.Finished()) return;
    if (heard) lastHeardWhere = where(host.TheModel().SwDl.RunStatus());
    meter.SetSeconds(seconds());
    draw();
  };
  TLogLines logLines;
  // The tap is installed only for --json or --verbose, so retries are counted only then. Log
  // events are printed only after the start action.
  if (o.Json || o.Verbose)
    host.SetLogTap([&](const std::string& text) {
      for (const std::string& one : logLines.Add(text)) {
        const TLogEvent kind = LogEventOf(one);
        if (kind == TLogEvent::Retry) ++retries;
        if (o.Json && started) {
          TJsonLine event(LogEventName(kind));
          event.Text("line", one);
          if (kind == TLogEvent::Retry) event.Integer("count", retries);
          event.Print();
        }
        if (o.Verbose) progress.Error("log: " + one);
      }
    });
  // Does nothing once the host has finished, so only the first cause is kept. stopping is set
  // before the abort action so that a completion seen afterwards is not taken as success.
  auto stop = [&](const std::string& why, int code) {
    if (host.Finished()) return;
    stopping = true;
    result.Cause = why;
    progress.Error(o.Command + ": " + why + "; stopping the run");
    UASwDlAbort abort;
    host.TheController().Execute(abort);
    host.Finish(code);
  };
  host.OnStop = [&] { stop("stopped", host.StopExitCode()); };
  host.OnNoAnswer = [&] { stop(NoAnswerMessage(line, line.ConnectTimeoutSeconds), ExitNoAnswer); };
  // Prefers the place where the device last answered over the current status, which may not have
  // moved since.
  host.OnStall = [&] {
    const std::string at = lastHeardWhere.empty() ? where(host.TheModel().SwDl.RunStatus()) : lastHeardWhere;
    stop("the device stopped answering at " + at + ": check the cable and the power", ExitNoAnswer);
  };
  // Tells a device that never answered (no answer) from one that answered but did not finish in
  // time (failed).
  host.OnTimeout = [&] {
    if (!host.DeviceAnswered())
      stop(NoAnswerMessage(line, line.TimeoutSeconds), ExitNoAnswer);
    else
      stop("no end of the run within " + FormatSeconds(line.TimeoutSeconds) + " s", ExitFailed);
  };
  // Does nothing without --record. A file's SHA-256 is taken when there is one, and seconds come
  // from result.Seconds, which is 0 before the run. A failed append is only reported on stderr and
  // does not change the exit code.
  auto writeRecord = [&](TRunVerdict outcome, int64_t units, const std::string& cause) {
    if (o.RecordFile.empty()) return;
    if (!o.File.empty()) FileSha256(o.File, record.Sha256);
    record.Outcome = VerdictWord(outcome);
    record.Bytes = units;
    record.Seconds = result.Seconds;
    record.Cause = cause;
    std::string problem;
    if (!AppendRecord(o.RecordFile, record, problem)) std::fprintf(stderr, "%s: %s\n", o.Command.c_str(), problem.c_str());
  };

  // If the port cannot be used, the command exits with ExitPortFailed, prints the early done event
  // and records a failure with 0 units.
  if (!host.Start(o.Operation, line.Port, line.Baud, line.Parity)) {
    std::fprintf(stderr, "%s: could not use %s\n", o.Command.c_str(), PortDescription(line).c_str());
    result.Code = ExitPortFailed;
    result.Cause = ErrorCause(host.LastError());
    PrintEarlyInspectDone(o.Json, result.Code, host.LastError());
    writeRecord(TRunVerdict::Failed, 0, result.Cause);
    return result;
  }
  // The log's line for the run is this command's own, written at the end.
  host.TheModel().SwDl.OnRunStarted = nullptr;
  host.TheModel().SwDl.OnRunEnded = nullptr;
  // A failed Prepare shuts the host down and exits with ExitUsage. No run record is written.
  if (o.Prepare) {
    std::string error;
    if (!o.Prepare(host, error)) {
      std::fprintf(stderr, "%s: %s\n", o.Command.c_str(), error.c_str());
      host.Shutdown();
      result.Code = ExitUsage;
      result.Cause = error;
      PrintEarlyInspectDone(o.Json, result.Code, error);
      return result;
    }
  }
  const TModelSwDl& swdl = host.TheModel().SwDl;
  // The '?' shows when the model reports no parity.
  const char parity = swdl.GetParity() ? swdl.GetParity() : '?';
  // A time-out of 0 or less means none was given, so it is derived from the bytes moved both ways
  // and the line's rate and parity.
  if (line.TimeoutSeconds <= 0) line.TimeoutSeconds = RunTimeoutSeconds(o.RunBytes, swdl.GetBaudRate(), parity);
  const double answerWait = AnswerWaitSeconds(o.K7310, swdl.GetBaudRate(), parity);
  // A given stall time wins; otherwise it is derived from the longest answer wait.
  const double stallSeconds = o.StallSeconds > 0 ? o.StallSeconds : StallTimeoutSeconds(answerWait);
  lateSeconds = LateAfterSeconds(answerWait);
  progress.Message(o.Command + ": " + PortDescription(line) + " at " + std::to_string(swdl.GetBaudRate()) +
                   " baud, parity " + std::string(1, parity) + ", time-out " + FormatSeconds(line.TimeoutSeconds) + " s");
  if (o.Json) {
    TJsonLine start("start");
    // Drops the program's word: "qmss read" gives "read". With no space, find returns npos, and
    // npos + 1 wraps to 0, which keeps the whole string.
    start.Text("command", o.Command.substr(o.Command.find(' ') + 1)).Text("kind", o.Kind).Text("file", o.File)
        .Text("port", line.PortText).Text("device", ComDevicePath(line.Port)).Integer("baud", swdl.GetBaudRate())
        .Text("parity", std::string(1, parity)).Number("timeout_s", line.TimeoutSeconds, 1)
        .Text("log", host.LogFileName());
    int64_t total = 0;
    // Negative part sizes count as 0 in the total.
    for (int64_t units : o.PartUnits) total += std::max<int64_t>(units, 0);
    start.Integer(o.UnitWord, total);
    start.Print();
  }
  // Timers, startTime, started and the runsBefore snapshot are all set before the start action.
  // Only runs that complete after it then count, and callbacks fired by the start see started as
  // true.
  host.SetTimeout(line.TimeoutSeconds);
  host.WatchForAnswer(line.ConnectTimeoutSeconds, stallSeconds);
  startTime = std::chrono::steady_clock::now();
  started = true;
  runsBefore = swdl.RunStatus().CompletedRuns;
  UASwDlStart start;
  host.TheController().Execute(start);

  int code = host.Run();
  progress.End();
  result.Seconds = seconds();
  // Port errors on a run that did not end with ExitDone become no answer or failed, depending on
  // whether the device ever answered.
  const bool portFailed = host.ErrorsShown() > 0 && code != ExitDone;
  const bool answered = host.DeviceAnswered();
  TInspectVerdict verdict;
  // conclude is called only for a completed run. Every other ending takes its verdict from the
  // exit code and the units the meter counted.
  if (result.Completed && code == ExitDone) {
    verdict = conclude();
    code = verdict.Code;
    result.Cause = verdict.Cause;
  } else {
    if (portFailed) {
      code = answered ? ExitFailed : ExitNoAnswer;
      result.Cause = ErrorCause(host.LastError());
    }
    verdict.Outcome = VerdictOfExit(code, TRunVerdict::Done);
    verdict.Units = meter.Figures().UnitsDone;
  }
  // The cause is appended after ": " only for a non-zero exit with a known cause.
  const std::string outcomeText = std::string(VerdictWord(verdict.Outcome)) + (code != ExitDone && !result.Cause.empty() ? ": " + result.Cause : "");
  // Gives e.g. ", 1024 bytes, 3.2 s" ending in CRLF, appended to the log line.
  char figures[96];
  std::snprintf(figures, sizeof figures, ", %lld %s, %.1f s\r\n", static_cast<long long>(verdict.Units), o.UnitWord,
                result.Seconds);
  host.LogWrite("Run ended: " + o.LogOperation + ", " + (o.File.empty() ? std::string("no file") : o.File) + ", " +
                line.PortText + ": " + outcomeText + figures);
  host.Shutdown();
  result.Code = code;
  // A successful run is recorded with an empty cause.
  writeRecord(verdict.Outcome, verdict.Units, code == ExitDone ? "" : result.Cause);
  if (code != ExitDone && !result.Cause.empty()) progress.Error(o.Command + ": " + result.Cause);
  if (o.Json) {
    TJsonLine done("done");
    done.Bool("ok", code == ExitDone).Integer("exit_code", code).Text("outcome", VerdictWord(verdict.Outcome))
        .Integer("bytes", verdict.Units).Number("seconds", result.Seconds, 1).Integer("retries", retries);
    // The command's own fields are added only for a run that completed.
    if (doneFields && result.Completed) doneFields(done);
    if (code != ExitDone && !result.Cause.empty()) done.Text("error", result.Cause);
    done.Print();
  }
  return result;
}
