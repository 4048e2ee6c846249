#include "cli/Downloadrun.h"

#include <cmath>

#include "cli/Commands.h"
#include "cli/Figuretext.h"
#include "core/Jsonline.h"
#include "cli/Lineoptions.h"
#include "cli/Logevents.h"
#include "comm/Channelcodes.h"
#include "core/Modelswdl.h"
#include "core/Useraction.h"

namespace {
// Progress events: at most ten a second.
constexpr auto ProgressEventInterval = std::chrono::milliseconds(100);
}  // namespace

std::string IncompleteFirmwareText(const std::string& port) {
  return "the device on " + port + " holds an incomplete firmware: download the file again and let the run " +
         "end before the scale is used";
}

TDownloadRun::TDownloadRun(TCliHost& host, const TDownloadOutput& output, std::vector<int64_t> partUnits,
                           std::vector<std::string> partNames)
    : Host(host),
      Options(output),
      Progress(stderr),
      Drawing(host.Loop()),
      Meter(partUnits, !partNames.empty()),
      PartUnits(std::move(partUnits)),
      PartNames(std::move(partNames)),
      ReconnectWatch(host.Loop(), 0, [this] { GiveUpReconnecting(); }) {
  Progress.SetQuiet(output.Quiet || output.Json);
}

double TDownloadRun::Seconds() const {
  if (!Started) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - StartTime).count();
}

double TDownloadRun::TotalSeconds() const {
  if (!Started) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - FirstStartTime).count();
}

void TDownloadRun::Start() {
  StartTime = std::chrono::steady_clock::now();
  if (!Started) FirstStartTime = StartTime;
  Started = true;
  ++Attempts;
  const CmRunStatus& status = Host.TheModel().SwDl.RunStatus();
  RunsBefore = status.CompletedRuns;
  UASwDlStart start;
  Host.TheController().Execute(start);
}

void TDownloadRun::Observe() {
  const CmRunStatus& status = Host.TheModel().SwDl.RunStatus();
  Meter.Update(status, Seconds());
  if (status.Phase == CmPhase::Transferring || status.Phase == CmPhase::Verifying) SentDataFlag = true;
  if (!Options.Json) return;
  if (!PartNames.empty() && status.Part != CmRunStatus::NoPart && status.Part != LastPart &&
      status.Part < static_cast<int>(PartNames.size())) {
    LastPart = status.Part;
    const auto part = static_cast<size_t>(status.Part);
    TJsonLine("part").Integer("index", status.Part).Text("name", PartNames[part]).Integer("bytes", PartUnits[part]).Print();
  }
  // Progress is of a run under way; how it ended is the done event's to say
  // (the record may already read done, or failed, before the host ends).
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

void TDownloadRun::SetReconnect(double seconds, std::string port, std::function<void()> restarted) {
  ReconnectSeconds = seconds;
  Host.WaitsForAbsentPorts = seconds > 0;
  PortText = std::move(port);
  Restarted = std::move(restarted);
}

bool TDownloadRun::PortFailed() {
  AnsweredBeforeFlag = AnsweredBeforeFlag || Host.DeviceAnswered();
  if (ReconnectSeconds <= 0 || Stopping || Host.Finished()) return false;
  Reconnecting = true;
  Progress.Error("qmss download: waiting up to " + FormatSeconds(ReconnectSeconds) + " s for " + PortText +
                 " to come back");
  if (Options.Json)
    TJsonLine("reconnect").Text("action", "wait").Number("wait_s", ReconnectSeconds, 1).Print();
  ReconnectWatch.Start(static_cast<int>(ReconnectSeconds * 1000));
  return true;
}

void TDownloadRun::GiveUpReconnecting() {
  if (!Reconnecting || Host.Finished()) return;
  Reconnecting = false;
  const std::string line = PortText + " did not come back within " + FormatSeconds(ReconnectSeconds) + " s";
  Progress.Error("qmss download: " + line);
  if (Options.Json) TJsonLine("failure").Text("line", line).Print();
  Host.CloseRequested = true;
  Host.Finish(ExitFailed);
}

void TDownloadRun::TextChanged() {
  if (Reconnecting) {
    // The rebuilt channel opened the port again: the run starts again from
    // the beginning, as the boot loader needs it.
    if (Host.TheModel().ChannelState() == CmState::Ready && !Host.Finished()) {
      Reconnecting = false;
      ReconnectWatch.Stop();
      Progress.Error("qmss download: " + PortText + " is back; starting the run again from the beginning");
      if (Restarted) Restarted();
      Start();
      if (Options.Json) TJsonLine("reconnect").Text("action", "restart").Integer("attempt", Attempts).Print();
    }
    return;
  }
  if (Started && !Host.Finished()) Observe();
  const CmRunStatus& status = Host.TheModel().SwDl.RunStatus();
  if (Started && !Stopping && !Host.Finished() && status.CompletedRuns > RunsBefore) {
    Meter.Completed(TotalSeconds());
    const std::string& state = Host.TheModel().SwDl.StateText.Get();
    // A K7310 run completes only once every part with data was verified.
    Progress.Message(std::string("qmss download: done") + (PartNames.empty() ? "" : ", every part verified") + " (" +
                     state + ")");
    Host.Finish(ExitDone);
  } else if (Started && !Stopping && !Host.Finished() && status.Phase == CmPhase::Failed &&
             (status.FailCause == CmFailCause::Route || status.FailCause == CmFailCause::Protection)) {
    // The channel gave the run up by its own rule; a port failure ends it
    // through the port's error instead.
    GaveUpCode = status.FailCause == CmFailCause::Protection ? ExitProtected : ExitFailed;
    GaveUpWhy = status.LastFailure.substr(0, status.LastFailure.find_first_of("\r\n"));
    Host.Finish(GaveUpCode);
  }
  PostDraw();
}

void TDownloadRun::PostDraw() {
  if (DrawPending) return;
  DrawPending = true;
  Drawing.Post([this] { Draw(); });
}

bool TDownloadRun::Late() const {
  return Started && !Stopping && LateSeconds > 0 && Host.SecondsSilent() >= LateSeconds &&
         IsRunPhase(Host.TheModel().SwDl.RunStatus().Phase);
}

void TDownloadRun::WatchTick(bool heard) {
  if (!Started || Host.Finished() || Reconnecting) return;
  if (heard) LastHeardWhere = Where(Host.TheModel().SwDl.RunStatus());
  // A silent channel may change none of its texts: the waiting time is
  // drawn from here, and the line put back once the device is heard again.
  const bool late = Late();
  if (late || WasLate) {
    Meter.SetSeconds(Seconds());  // the clock goes on while nothing else moves
    PostDraw();
  }
  WasLate = late;
}

std::string TDownloadRun::Where(const CmRunStatus& status) const {
  std::string part = "image";
  if (!PartNames.empty())
    part = status.Part >= 0 && static_cast<size_t>(status.Part) < PartNames.size()
               ? PartNames[static_cast<size_t>(status.Part)]
               : std::string("the end of the run");
  if (status.Offset >= 0) return part + " offset " + std::to_string(status.Offset);
  return part + " (" + PhaseName(status.Phase) + ")";
}

std::string TDownloadRun::StallMessage() const {
  const std::string where = LastHeardWhere.empty() ? Where(Host.TheModel().SwDl.RunStatus()) : LastHeardWhere;
  return "the device stopped answering at " + where +
         ": check the cable and the power; the device holds an incomplete firmware";
}

void TDownloadRun::LogLine(const std::string& text) {
  for (const std::string& line : Lines.Add(text)) {
    const TLogEvent kind = LogEventOf(line);
    if (kind == TLogEvent::Retry) ++Retries;
    if (Options.Json && Started) {
      TJsonLine event(LogEventName(kind));
      event.Text("line", line);
      if (kind == TLogEvent::Retry) event.Integer("count", Retries);
      event.Print();
    }
    // -v adds to what is shown: on stderr, even beside --json.
    if (Options.Verbose) Progress.Error("log: " + line);
  }
}

void TDownloadRun::Stop(const std::string& why, int code) {
  if (Host.Finished()) return;
  Stopping = true;
  Progress.Error("qmss download: " + why + "; stopping the run");
  UASwDlAbort abort;
  Host.TheController().Execute(abort);
  Host.Finish(code);
}

void TDownloadRun::Draw() {
  DrawPending = false;
  if (Host.Finished()) return;
  TModelSwDl& swdl = Host.TheModel().SwDl;
  const CmRunStatus& status = swdl.RunStatus();
  const bool counting = status.TotalUnits > 0;
  const TRunFigures f = Meter.Figures();
  std::string state = swdl.StateText.Get();
  if (Late()) {
    // On a terminal the seconds count up; a log gets one line.
    state = "waiting for the device";
    if (Progress.IsLive()) state += " (" + FormatSeconds(std::floor(Host.SecondsSilent())) + " s)";
  }
  Progress.Show(state, swdl.AddressText.Get(), swdl.UnitText.Get(),
                counting ? static_cast<long>(status.DoneUnits) : -1, counting ? static_cast<long>(status.TotalUnits) : 0,
                Started ? &f : nullptr);
}

TRunVerdict TDownloadRun::Outcome(int code) const {
  return VerdictOfExit(code, PartNames.empty() ? TRunVerdict::Done : TRunVerdict::Verified);
}

void TDownloadRun::Finished(int code, const std::string& why, bool deviceAnswered) {
  Progress.End();
  // The figures of the whole run, every attempt after a reconnect included.
  if (Started && code != ExitDone) Meter.SetSeconds(TotalSeconds());
  const bool k7310 = !PartNames.empty();
  const TRunFigures f = Meter.Figures();
  std::vector<std::string> verified;
  for (int p : Meter.VerifiedParts())
    if (static_cast<size_t>(p) < PartNames.size()) verified.push_back(PartNames[static_cast<size_t>(p)]);
  const std::string summary =
      Started ? SummaryLine(code == ExitDone, k7310 ? "verified" : "downloaded", f, "bytes",
                            static_cast<int>(verified.size()), k7310 ? Meter.PartsWithData() : 0)
              : std::string();
  if (!summary.empty()) Progress.Error("qmss download: " + summary);
  // Once the device has answered, a run that did not complete may have
  // erased or half-written its firmware: the last word says so.
  const bool incomplete = Started && code != ExitDone && deviceAnswered;
  if (incomplete) Progress.Error("qmss download: " + IncompleteFirmwareText(PortText));
  if (!Options.Json) return;
  TJsonLine done("done");
  done.Bool("ok", code == ExitDone).Integer("exit_code", code).Text("outcome", VerdictWord(Outcome(code)))
      .Integer("bytes", f.UnitsDone).Integer("bytes_total", Meter.TotalUnits()).Number("seconds", f.Seconds, 1)
      .Integer("attempts", Attempts).Integer("retries", Retries).Bool("incomplete", incomplete);
  if (k7310) done.Texts("parts_verified", verified);
  if (!summary.empty()) done.Text("summary", summary);
  if (!why.empty()) done.Text("error", why);
  done.Print();
}
