/*
 * Drives one command against a device on one port. TDeviceRun opens the host, lets the command
 * prepare, starts an attempt and runs the host's loop, then turns the end into one verdict. That
 * verdict feeds the log's run line, the run record, the closing lines on stderr and the --json
 * done event. The host calls back through the hooks set in WireHost and BeginRun: hand-overs mark
 * completion or a channel failure, watch ticks redraw a silent run, and limits and signals stop
 * it. A port error can start a reconnect wait, after which the run starts again from the beginning
 * as a new attempt.
 */
#include "cli/Devicerun.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "cli/Downloadlog.h"
#include "cli/Exitcodes.h"
#include "cli/Lineoptions.h"
#include "cli/Logevents.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "comm/Portmap.h"
#include "core/Modelswdl.h"
#include "core/Runlimits.h"
#include "core/Runoutcome.h"
#include "core/Runrecord.h"
#include "core/Sha256.h"
#include "core/Textfile.h"
#include "core/Useraction.h"

namespace {
// Progress events: at most ten a second.
constexpr auto ProgressEventInterval = std::chrono::milliseconds(100);

// Text up to the first CR or LF; with neither, find_first_of gives npos and substr returns the
// whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }
}  // namespace

std::string IncompleteFirmwareText(const std::string& port) {
  return "the device on " + port + " holds an incomplete firmware: download the file again and let the run " +
         "end before the scale is used";
}

// The run lives on the stack, so its destructor shuts the host down as soon as Execute returns.
int RunOnDevice(const TCommandArgs& args, const TDeviceOptions& options, TDeviceCommand& command) {
  TDeviceRun run(args, options, command);
  return run.Execute();
}

// TheHost is declared before Drawing and both timers, so its loop exists when they are built from
// it; the line settings and the INI path come from the first line of options.
TDeviceRun::TDeviceRun(const TCommandArgs& args, const TDeviceOptions& options, TDeviceCommand& command)
    : Args(args),
      Options(options),
      Command(command),
      LineSettings(options.Line()),
      MessagePrefix(args.Prefix()),
      TheHost(options.Line().IniPath),
      Out(stderr, command.UnitWord),
      Drawing(TheHost.Loop()),
      ReconnectWatch(TheHost.Loop(), 0, [this] { GiveUpReconnecting(); }),
      CommandTimer(TheHost.Loop(), 0,
                   [this] {
                     // Nothing happens when the command has no OnTimer or the host has already
                     // finished.
                     if (Command.OnTimer && !TheHost.Finished()) Command.OnTimer(*this);
                   }),
      Meter(command.PartUnits, command.VerifyPass) {
  // Out is set quiet under --json as under -q.
  Out.SetQuiet(options.Quiet || options.Json);
  // Without --json the table goes to stdout; with --json only a worker gets a stream, otherwise
  // TableOut stays null and no table is written.
  if (!options.Json)
    TableOut = stdout;
  else if (options.Worker)
    TableOut = WorkerTableStream();
}

TDeviceRun::~TDeviceRun() {
  // The hook captures this, so it is cleared first and the host no longer calls into the run
  // through it while shutting down.
  TheHost.OnPortError = nullptr;
  TheHost.Shutdown();
}

double TDeviceRun::Seconds() const {
  // Frozen at EndSeconds once EndRun has run, 0 before BeginRun, otherwise the supervisor's clock,
  // which spans every attempt.
  if (Ended) return EndSeconds;
  return Started ? TheHost.RunSupervisor().Seconds() : 0;
}

// AttemptStart is Seconds() when the attempt began: a restart at 30.5 s with the clock at 42.0 s
// gives 11.5 s.
double TDeviceRun::AttemptSeconds() const { return Seconds() - AttemptStart; }

TRunLabel TDeviceRun::Label() {
  TRunLabel label;
  label.OperationId = Command.Operation;
  label.Operation = Command.LogOperation;
  label.File = Command.File;
  const std::string port = TheHost.TheModel().PortName();
  // The model's port name when it has one, else the port as the user gave it.
  label.Port = port.empty() ? LineSettings.PortText : port;
  label.Verifies = Command.Success == TRunVerdict::Verified;
  label.Units = Command.UnitWord;
  label.ImageSums = Command.ImageSums;
  return label;
}

int TDeviceRun::Refuse(int code, const std::string& why) {
  Out.Error(Prefix() + why);
  PrintEarlyDone(Options.Json, {}, code, why);
  return code;
}

void TDeviceRun::WriteRecord(TRunVerdict verdict, int64_t bytes, const std::string& cause) {
  // Without --record nothing is written.
  if (Options.RecordFile.empty()) return;
  TRunRecord record;
  record.Time = RecordTime;
  record.Station = StationName();
  record.Port = LineSettings.PortText;
  record.Operation = Command.RecordOperation;
  record.File = Command.File;
  // The file's SHA-256 is taken when the record is written, after the run.
  if (!record.File.empty()) FileSha256(record.File, record.Sha256);
  if (Command.ImageSums) record.ImageSha256 = Command.ImageSums->Sha256;
  record.Outcome = VerdictWord(verdict);
  record.Bytes = bytes;
  record.Seconds = Seconds();
  record.Cause = cause;
  std::string problem;
  // A record that cannot be appended is reported but does not change the exit code.
  if (!AppendRecord(Options.RecordFile, record, problem)) Out.Error(Prefix() + problem);
}

int TDeviceRun::Execute() {
  // Taken before the port opens, so a run that cannot start still has a record time.
  RecordTime = RecordTimeNow();
  WireHost();
  // A port that cannot be opened ends here with ExitPortFailed, a done event and a failed record
  // of 0 bytes; Prepare and BeginRun never run.
  if (!TheHost.Start(Command.Operation, LineSettings.Port, LineSettings.Baud, LineSettings.Parity)) {
    // The error above says why, and what to do about it.
    const std::string cause = ErrorCause(TheHost.LastError());
    Out.Error(Prefix() + "could not use " + PortDescription(LineSettings));
    PrintEarlyDone(Options.Json, {}, ExitPortFailed, cause);
    WriteRecord(TRunVerdict::Failed, 0, cause);
    return ExitPortFailed;
  }
  const std::string logFile = Options.LogFile.empty() ? "LOG.TXT" : Options.LogFile;
  // A log named by hand was found writable in ReadDeviceOptions, yet the host opened none.
  if (TheHost.LogFileName().empty() && !Options.LogFile.empty()) {
    // Held by another run since it was checked.
    TheHost.Shutdown();
    return Refuse(ExitUsage, "cannot write the log " + Options.LogFile + ": another run holds it");
  }
  // Without a named log the host tries LOG.TXT, then the port's own log file; the run goes on
  // unlogged when neither opened, and says so when the second was used.
  if (TheHost.LogFileName().empty())
    Out.Error(Prefix() + "no log file: LOG.TXT and " + PortLogFileName(LineSettings.PortText) +
              " could not be opened (held by another run, or the folder is not writable); the run goes on");
  else if (TheHost.LogFileName() != logFile)
    Out.Error(Prefix() + "LOG.TXT is held by another run; this run logs to " + TheHost.LogFileName());

  // The log's line for the run is written here, from the run's one clock and
  // its verdict; the model's own end of an attempt is kept for a run that
  // starts again after its port came back.
  TheHost.TheModel().SwDl.OnRunEnded = [this](const TRunEnd& end) { AttemptEnded(end); };
  // Prepare returns -1 to go on; 0 or more refuses the run with that code and its why.
  if (Command.Prepare) {
    std::string why;
    const int code = Command.Prepare(*this, why);
    if (code >= 0) {
      TheHost.Shutdown();
      return Refuse(code, why);
    }
  }
  BeginRun();
  // Run returns the host's code once the loop ends through Finish; EndRun may change it.
  return EndRun(TheHost.Run());
}

void TDeviceRun::WireHost() {
  // A named log has no fallback file; the default LOG.TXT falls back to the port's log file.
  TheHost.SetLogFiles(Options.LogFile.empty() ? "LOG.TXT" : Options.LogFile,
                      Options.LogFile.empty() ? PortLogFileName(LineSettings.PortText) : "");
  TheHost.ChannelFactory = Command.Factory;
  // Out's line is ended before each host message.
  TheHost.OnBeforeMessage = [this] { Out.End(); };
  // State changes and text changes both reach StatusHandedOver; only text changes observe the
  // status and redraw.
  TheHost.OnStateChanged = [this] { StatusHandedOver(false); };
  TheHost.OnTextChanged = [this] { StatusHandedOver(true); };
  // The log is tapped only where its lines are shown (-v) or become --json events.
  if (Options.Verbose || (Options.Json && Command.RunEvents))
    TheHost.SetLogTap([this](const std::string& text) { LogLine(text); });
  TheHost.OnStop = [this] { Signal(); };
  TheHost.OnLimit = [this](TRunLimit limit) { LimitReached(limit); };
  TheHost.OnWatchTick = [this](bool heard) { WatchTick(heard); };
}

void TDeviceRun::BeginRun() {
  const TModelSwDl& swdl = TheHost.TheModel().SwDl;
  // A parity of 0 is shown as '?' in the heading and the start event.
  const char parity = swdl.GetParity() ? swdl.GetParity() : '?';
  const int32_t baud = swdl.GetBaudRate();
  // A time-out of 0 or less on the line means the command's default, or else one worked out from
  // RunBytes at this baud and parity.
  if (LineSettings.TimeoutSeconds <= 0)
    LineSettings.TimeoutSeconds =
        Command.DefaultTimeout > 0 ? Command.DefaultTimeout : RunTimeoutSeconds(Command.RunBytes, baud, parity);
  const double answerWait = AnswerWaitSeconds(Command.K7310, baud, parity);
  // --stall-timeout wins, then the command's stall limit from the answer wait, else 0, no stall
  // watch; LateSeconds is set only when there is one.
  StallSeconds = Options.StallSeconds > 0 ? Options.StallSeconds
                 : Command.StallLimit    ? StallTimeoutSeconds(answerWait)
                                         : 0;
  LateSeconds = StallSeconds > 0 ? LateAfterSeconds(answerWait) : 0;
  Out.Message(Prefix() + Command.Subject + PortDescription(LineSettings) + " at " + std::to_string(baud) +
              " baud, parity " + std::string(1, parity) + ", time-out " + FormatSeconds(LineSettings.TimeoutSeconds) +
              " s");
  if (Options.Json) {
    TJsonLine start("start");
    start.Text("command", Args.Name);
    if (!Command.Kind.empty()) start.Text("kind", Command.Kind);
    start.Text("file", Command.File).Text("port", LineSettings.PortText).Text("device", ComDevicePath(LineSettings.Port))
        .Integer("baud", baud).Text("parity", std::string(1, parity)).Number("timeout_s", LineSettings.TimeoutSeconds, 1)
        .Text("log", TheHost.LogFileName());
    if (Command.CountsUnits) start.Integer(Command.UnitWord, Meter.TotalUnits());
    if (Command.StartFields) Command.StartFields(start);
    start.Print();
  }

  TRunLimits limits;
  // A limit of 0 stands for a watch that does not hold, as with ConnectLimit false or no stall
  // time.
  limits.ConnectSeconds = Command.ConnectLimit ? LineSettings.ConnectTimeoutSeconds : 0;
  limits.StallSeconds = StallSeconds;
  limits.RunSeconds = LineSettings.TimeoutSeconds;
  TheHost.RunSupervisor().Begin(limits);
  // The host waits for a missing port only when --reconnect gave a time above 0.
  TheHost.WaitsForAbsentPorts = Options.ReconnectSeconds > 0;
  // PortFailed answers whether the host waits for the port (true) or the error ends the run.
  TheHost.OnPortError = [this] { return PortFailed(); };
  // Set before the first attempt, so the status and tick hooks take part from here.
  Started = true;
  StartAttempt();
}

int TDeviceRun::EndRun(int code) {
  // One clock for the whole run: the log's line, the record, the closing
  // line and the done event all give this figure.
  EndSeconds = TheHost.RunSupervisor().Seconds();
  Ended = true;
  Out.End();
  // AnsweredBefore keeps an answer heard on a port that failed since.
  const bool answered = TheHost.DeviceAnswered() || AnsweredBefore;
  // A port error is the cause only when errors were shown, the code is not ExitDone, and no Stop,
  // Finish, limit or channel failure gave an ending first.
  const bool portFailed = TheHost.ErrorsShown() > 0 && code != ExitDone && !EndingGiven;
  // The verdict given by Stop, Finish or the channel, with its code replaced by the host's.
  TDeviceVerdict verdict = Ending;
  verdict.Code = code;
  // Both the channel's completion and ExitDone are needed; Conclude may still give another code.
  const bool completed = CompletedFlag && code == ExitDone;
  if (completed) {
    if (Command.Conclude) verdict = Command.Conclude(*this);
    code = verdict.Code;
  } else if (portFailed) {
    // A port failure after the device answered is ExitFailed; with no answer ever, ExitNoAnswer.
    code = answered ? ExitFailed : ExitNoAnswer;
    verdict.Code = code;
    verdict.Cause = ErrorCause(TheHost.LastError());
    // The log names a port error by its fixed text, as the desktop app's log does.
    LogCause = FirstLine(TheHost.LastError());
  }
  // A run that did not complete may still have given the command all it
  // reads (a backup whose final reboot went unanswered).
  bool salvaged = false;
  // Salvage sees the verdict with the log's cause when there is one; if it accepts, its code and
  // verdict stand and the log's own cause is dropped.
  if (!completed && Command.Salvage) {
    TDeviceVerdict kept = verdict;
    kept.Code = code;
    if (!LogCause.empty()) kept.Cause = LogCause;
    if (Command.Salvage(*this, kept)) {
      verdict = kept;
      code = kept.Code;
      LogCause.clear();
      salvaged = true;
    }
  }
  Meter.SetSeconds(EndSeconds);
  // Units for the log's line: the verdict's when 0 or more, then the command's count so far, then
  // the meter's.
  const int64_t units = verdict.Units >= 0 ? verdict.Units
                        : Command.UnitsSoFar ? Command.UnitsSoFar()
                                             : Meter.Figures().UnitsDone;
  const TRunVerdict outcome = VerdictOfExit(code, Command.Success);
  std::string logOutcome = VerdictWord(outcome);
  const std::string why = LogCause.empty() ? verdict.Cause : LogCause;
  // The cause is appended only for a failure that is not a signal, as the outcome word, ": ", then
  // the cause.
  if (code != ExitDone && !IsSignalExit(code) && !why.empty()) logOutcome += ": " + why;
  TheHost.LogWrite(RunEndLine(Label(), logOutcome, units, EndSeconds));
  // The host is shut down once its log line is written; Closing runs later, with the model gone.
  TheHost.Shutdown();

  // The verdict's bytes when 0 or more, else as Command.Bytes says.
  const int64_t bytes = verdict.Bytes >= 0 ? verdict.Bytes : BytesOf(code);
  // A run that ends with ExitDone has no cause in its record, message or done event.
  const std::string cause = code == ExitDone ? std::string() : verdict.Cause;
  WriteRecord(outcome, bytes, cause);

  if (portFailed)
    Out.Error(Prefix() + "the run failed on " + PortDescription(LineSettings) +
              "; check the cable and that the device is powered");
  // The cause is printed unless the port-failure line stands for it or Stop already said why; a
  // salvaged run prints its own cause either way.
  if ((!portFailed || salvaged) && !cause.empty() && (!StopSaid || salvaged)) Out.Error(Prefix() + cause);
  if (Command.Closing) Command.Closing(*this, code);
  // Once the device has answered, a run that did not complete may have
  // erased or half-written its firmware: the last word says so. A run the
  // channel gave up before any data went out has changed nothing.
  const bool incomplete =
      Command.MayLeaveIncomplete && code != ExitDone && answered && (!ChannelGaveUp || SentData);
  if (incomplete) Out.Error(Prefix() + IncompleteFirmwareText(PortDescription(LineSettings)));
  if (Options.Json) {
    TJsonLine done("done");
    done.Bool("ok", code == ExitDone).Integer("exit_code", code).Text("outcome", VerdictWord(outcome))
        .Integer("bytes", bytes).Number("seconds", EndSeconds, 1).Integer("attempts", AttemptCount)
        .Integer("retries", Retries);
    // The incomplete field appears only for commands that can leave firmware incomplete.
    if (Command.MayLeaveIncomplete) done.Bool("incomplete", incomplete);
    if (Command.DoneFields) Command.DoneFields(*this, done);
    if (!cause.empty()) done.Text("error", cause);
    done.Print();
  }
  return code;
}

int64_t TDeviceRun::BytesOf(int code) const {
  switch (Command.Bytes) {
    case TRunBytes::Moved:
      return Meter.Figures().UnitsDone;
    case TRunBytes::None:
      return 0;
    case TRunBytes::FileSize: {
      // Once the run has completed (a comparison that differs has too).
      if (!CompletedFlag && code != ExitDone) return 0;
      std::error_code error;
      // No file gives 0; the error_code form of file_size reports failure without throwing, and
      // then 0 is returned.
      const auto size = Command.File.empty() ? 0 : std::filesystem::file_size(Command.File, error);
      return error ? 0 : static_cast<int64_t>(size);
    }
  }
  // Reached only for a value outside the enum.
  return 0;
}

void TDeviceRun::StartAttempt() {
  AttemptStart = Seconds();
  ++AttemptCount;
  // Completion is judged against the channel's completed-run count at the start of this attempt,
  // so a run completed before it does not count.
  RunsBefore = TheHost.TheModel().SwDl.RunStatus().CompletedRuns;
  // PortFailed has already written any held line by the time an attempt restarts.
  PendingAttemptLine.clear();
  UASwDlStart start;
  TheHost.TheController().Execute(start);
}

void TDeviceRun::StatusHandedOver(bool texts) {
  // While waiting for the port, hand-overs only look for the channel to be Ready again on a text
  // change.
  if (Reconnecting) {
    // The rebuilt channel opened the port again: the run starts again from
    // the beginning, as the boot loader needs it, with its whole time again.
    if (texts && TheHost.TheModel().ChannelState() == CmState::Ready && !TheHost.Finished()) {
      Reconnecting = false;
      ReconnectWatch.Stop();
      Out.Error(Prefix() + PortDescription(LineSettings) + " is back; starting the run again from the beginning");
      TRunSupervisor& supervisor = TheHost.RunSupervisor();
      const TRunLimits limits = supervisor.Limits();
      // The watches and run timer restart with the limits set at BeginRun, so the new attempt has
      // its whole time.
      supervisor.Watch(limits.ConnectSeconds, limits.StallSeconds);
      supervisor.StartRunTimer(limits.RunSeconds);
      StartAttempt();
      if (Options.Json) TJsonLine("reconnect").Text("action", "restart").Integer("attempt", AttemptCount).Print();
    }
    return;
  }
  if (!Started || TheHost.Finished()) return;
  if (Command.OnStatus) Command.OnStatus(*this);
  // OnStatus may have finished the run itself.
  if (TheHost.Finished()) return;
  if (texts) Observe();
  TModelSwDl& swdl = TheHost.TheModel().SwDl;
  const CmRunStatus& status = swdl.RunStatus();
  // Completed once the channel has counted a run since this attempt started and the command's
  // results are complete; never while stopping.
  if (!Stopping && status.CompletedRuns > RunsBefore &&
      (!Command.ResultsComplete || Command.ResultsComplete(*this))) {
    CompletedFlag = true;
    Meter.Completed(Seconds());
    if (!Command.CompletedText.empty())
      Out.Message(Prefix() + Command.CompletedText + " (" + swdl.StateText.Get() + ")");
    TheHost.Finish(ExitDone);
    return;
  }
  // A failed phase ends the run only when the channel gives a cause.
  if (!Stopping && status.Phase == CmPhase::Failed && !status.Cause.empty()) {
    // The channel gave the run up by its own rule (a route that did not
    // hold, read protection); a port failure ends it through the port's
    // error instead.
    const int code = status.FailCause == CmFailCause::Protection ? ExitProtected : ExitFailed;
    Ending = {code, status.Cause};
    EndingGiven = true;
    ChannelGaveUp = true;
    TheHost.Finish(code);
    return;
  }
  // Only text changes draw.
  if (texts) PostDraw();
}

void TDeviceRun::Observe() {
  const CmRunStatus& status = TheHost.TheModel().SwDl.RunStatus();
  Meter.Update(status, AttemptSeconds());
  // SentData stays true once the channel was seen transferring or verifying; EndRun uses it with
  // ChannelGaveUp.
  SentData = SentData || status.Phase == CmPhase::Transferring || status.Phase == CmPhase::Verifying;
  if (!Options.Json || !Command.RunEvents) return;
  // A part event is printed once for each new part index that PartNames covers; LastPart starts at
  // -2, which no valid index has, so the first part prints.
  if (!Command.PartNames.empty() && status.Part != CmRunStatus::NoPart && status.Part != LastPart &&
      status.Part < static_cast<int>(Command.PartNames.size())) {
    LastPart = status.Part;
    const auto part = static_cast<size_t>(status.Part);
    TJsonLine("part").Integer("index", status.Part).Text("name", Command.PartNames[part])
        .Integer("bytes", part < Command.PartUnits.size() ? Command.PartUnits[part] : 0).Print();
  }
  // Progress is of a run under way; how it ended is the done event's to say.
  if (!IsRunPhase(status.Phase)) return;
  const TRunFigures f = Meter.Figures();
  TJsonLine progress("progress");
  progress.Text("phase", PhaseName(status.Phase));
  if (status.Part == CmRunStatus::NoPart)
    progress.Raw("part", "null");
  else
    progress.Integer("part", status.Part);
  progress.Number("percent", f.Fraction * 100, 1).Integer("bytes_done", f.UnitsDone).Integer("bytes_total", f.UnitsTotal);
  // Throttled, and only when a figure other than the clock moved.
  const std::string moved = progress.Get();
  const auto now = std::chrono::steady_clock::now();
  if (moved == LastProgressJson || now - LastProgressEvent < ProgressEventInterval) return;
  LastProgressJson = moved;
  LastProgressEvent = now;
  progress.Number("bytes_per_s", f.Rate, 1).Number("elapsed_s", f.Seconds, 1).Number("left_s", f.SecondsLeft, 1, true);
  progress.Print();
}

void TDeviceRun::PostDraw() {
  // At most one draw is queued at a time, and Draw clears DrawPending; commands without progress
  // never draw.
  if (DrawPending || !Command.ShowsProgress) return;
  DrawPending = true;
  Drawing.Post([this] { Draw(); });
}

bool TDeviceRun::Late() {
  // Late after LateSeconds of silence, and only while the run is in a run phase: with LateSeconds
  // 5, 6.2 s of silence is late.
  return Started && !Stopping && LateSeconds > 0 && TheHost.SecondsSilent() >= LateSeconds &&
         IsRunPhase(TheHost.TheModel().SwDl.RunStatus().Phase);
}

void TDeviceRun::WatchTick(bool) {
  if (!Started || TheHost.Finished() || Reconnecting) return;
  // A silent channel may change none of its texts: the clock and the wait
  // are drawn from here, and the line put back once the device is heard again.
  const bool late = Late();
  Meter.SetSeconds(AttemptSeconds());
  // A draw also follows the first tick after being late, to put the line back, and a live terminal
  // redraws on every tick for the clock.
  if (late || WasLate || Out.IsLive()) PostDraw();
  WasLate = late;
}

void TDeviceRun::Draw() {
  DrawPending = false;
  if (TheHost.Finished()) return;
  TModelSwDl& swdl = TheHost.TheModel().SwDl;
  const CmRunStatus& status = swdl.RunStatus();
  // Without a total, -1 done and 0 total go to Show in place of counts.
  const bool counting = status.TotalUnits > 0;
  const TRunFigures f = Meter.Figures();
  std::string state = swdl.StateText.Get();
  if (Late()) {
    // On a terminal the seconds count up; a log gets one line.
    state = "waiting for the device";
    // The silence is floored, so 6.8 s counts as 6.
    if (Out.IsLive()) state += " (" + FormatSeconds(std::floor(TheHost.SecondsSilent())) + " s)";
  }
  Out.Show(state, swdl.AddressText.Get(), swdl.UnitText.Get(), counting ? static_cast<long>(status.DoneUnits) : -1,
           counting ? static_cast<long>(status.TotalUnits) : 0, Started ? &f : nullptr);
}

std::string TDeviceRun::Where(const CmRunStatus& status) const {
  // Part name by index when there are parts, "the end of the run" for an index outside them, then
  // the offset when known, else the phase: part "image" at offset 512 gives "image offset 512".
  std::string part = Command.WholeName;
  if (!Command.PartNames.empty())
    part = status.Part >= 0 && static_cast<size_t>(status.Part) < Command.PartNames.size()
               ? Command.PartNames[static_cast<size_t>(status.Part)]
               : std::string("the end of the run");
  if (status.Offset >= 0) return part + " offset " + std::to_string(status.Offset);
  return part + " (" + PhaseName(status.Phase) + ")";
}

void TDeviceRun::LimitReached(TRunLimit limit) {
  // OnLimit returning true takes the limit over and nothing else happens.
  if (Command.OnLimit && Command.OnLimit(*this, limit)) return;
  switch (limit) {
    case TRunLimit::Connect:
      Stop(NoAnswerMessage(LineSettings, LineSettings.ConnectTimeoutSeconds), ExitNoAnswer);
      break;
    case TRunLimit::Stall: {
      const std::string where = Where(TheHost.RunSupervisor().LastHeard());
      // Kept in LogCause, so the log line and GiveUpRun name the last place heard from.
      LogCause = "no answer for " + FormatSeconds(StallSeconds) + " s at " + where;
      Stop("the device stopped answering at " + where + ": check the cable and the power" +
               (Command.MayLeaveIncomplete ? "; the device holds an incomplete firmware" : ""),
           ExitNoAnswer);
      break;
    }
    case TRunLimit::RunTime:
      // Run time out before any answer is a no-answer; after one, a failure.
      if (!TheHost.DeviceAnswered())
        Stop(NoAnswerMessage(LineSettings, LineSettings.TimeoutSeconds), ExitNoAnswer);
      else
        Stop("no end of the run within " + FormatSeconds(LineSettings.TimeoutSeconds) + " s", ExitFailed);
      break;
  }
}

void TDeviceRun::Signal() {
  if (Command.OnSignal && Command.OnSignal(*this)) return;
  Stop("stopped", TheHost.StopExitCode());
}

void TDeviceRun::Stop(const std::string& why, int code) {
  // Only the first end counts; once the host has finished, later calls do nothing.
  if (TheHost.Finished()) return;
  // Stopping keeps a later status from marking completion or failure; StopSaid keeps EndRun from
  // printing the cause again.
  Stopping = true;
  StopSaid = true;
  Ending = {code, why};
  EndingGiven = true;
  Out.Error(Prefix() + why + (Command.StopDetail ? Command.StopDetail() : std::string()) + "; stopping the run");
  // A run given up ends as failed with its cause, whatever the channel's stop
  // looks like; a signal is the user's stop.
  if (!IsSignalExit(code)) TheHost.TheModel().SwDl.GiveUpRun(LogCause.empty() ? why : LogCause);
  UASwDlAbort abort;
  TheHost.TheController().Execute(abort);
  TheHost.Finish(code);
}

void TDeviceRun::Finish(const TDeviceVerdict& verdict) {
  // Ignored once finished; otherwise the command's verdict becomes Ending and the host ends with
  // its code.
  if (TheHost.Finished()) return;
  Ending = verdict;
  EndingGiven = true;
  TheHost.Finish(verdict.Code);
}

void TDeviceRun::LogLine(const std::string& text) {
  // Lines.Add may give none or several whole lines from one text; each is counted and reported.
  for (const std::string& line : Lines.Add(text)) {
    const TLogEvent kind = LogEventOf(line);
    if (kind == TLogEvent::Retry) ++Retries;
    // Events only between BeginRun and EndRun.
    if (Options.Json && Command.RunEvents && Started && !Ended) {
      TJsonLine event(LogEventName(kind));
      event.Text("line", line);
      if (kind == TLogEvent::Retry) event.Integer("count", Retries);
      event.Print();
    }
    // -v adds to what is shown: on stderr, even beside --json.
    if (Options.Verbose) Out.Error("log: " + line);
  }
}

void TDeviceRun::AttemptEnded(const TRunEnd& end) {
  // Ignored after EndRun, which writes the run's own line.
  if (Ended) return;
  TRunEnd attempt = end;
  // The attempt's time comes from this run's clock, not the model's.
  attempt.Seconds = AttemptSeconds();
  const std::string line = RunEndLine(Label(), attempt);
  // During a reconnect the line is written at once; otherwise it is held and written only if a
  // port failure follows, since EndRun writes the run's line.
  if (Reconnecting)
    TheHost.LogWrite(line);
  else
    PendingAttemptLine = line;
}

bool TDeviceRun::PortFailed() {
  // The answer is remembered before the port goes, for EndRun's verdict.
  AnsweredBefore = AnsweredBefore || TheHost.DeviceAnswered();
  // false lets the port error end the run: no --reconnect, a stop under way, or the run already
  // finished.
  if (Options.ReconnectSeconds <= 0 || Stopping || TheHost.Finished()) return false;
  Reconnecting = true;
  Out.Error(Prefix() + "waiting up to " + FormatSeconds(Options.ReconnectSeconds) + " s for " +
            PortDescription(LineSettings) + " to come back");
  if (Options.Json) TJsonLine("reconnect").Text("action", "wait").Number("wait_s", Options.ReconnectSeconds, 1).Print();
  // Seconds to milliseconds, truncated: 2.5 gives 2500.
  ReconnectWatch.Start(static_cast<int>(Options.ReconnectSeconds * 1000));
  // The attempt that ended has its line before the run starts again.
  if (!PendingAttemptLine.empty()) TheHost.LogWrite(PendingAttemptLine);
  PendingAttemptLine.clear();
  return true;
}

void TDeviceRun::GiveUpReconnecting() {
  // Only while still waiting; the run ends as failed with the wait's line as its cause, and
  // StopSaid keeps EndRun from repeating it.
  if (!Reconnecting || TheHost.Finished()) return;
  Reconnecting = false;
  const std::string line = PortDescription(LineSettings) + " did not come back within " +
                           FormatSeconds(Options.ReconnectSeconds) + " s";
  Out.Error(Prefix() + line);
  if (Options.Json) TJsonLine("failure").Text("line", line).Print();
  Ending = {ExitFailed, line};
  EndingGiven = true;
  StopSaid = true;
  TheHost.CloseRequested = true;
  TheHost.Finish(ExitFailed);
}

// A TextFileError from the load becomes ExitUsage with its message; other exceptions pass on; -1
// means the file was loaded.
int LoadParameterFile(TDeviceRun& run, const std::string& fileName, std::string& why) {
  UASwDlFileLoad load;
  load.FileName = fileName;
  try {
    run.Host().TheController().Execute(load);
  } catch (const TextFileError& e) {
    why = e.what();
    return ExitUsage;
  }
  return -1;
}
