// Watches one firmware download through the run status the channel
// publishes with its texts after every step: the progress on stderr, the
// events of --json on stdout, the whole run's figures, and how the run
// ended (it has completed once the channel counts one more completed run
// than when it started).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/Clihost.h"
#include "cli/Commands.h"
#include "cli/Loglines.h"
#include "cli/Progress.h"
#include "core/Runmeter.h"
#include "core/Runverdict.h"

struct TDownloadOutput {
  bool Json = false;     // events on stdout
  bool Quiet = false;    // -q: only errors and the closing line
  bool Verbose = false;  // -v: the log lines as they are written
};

// The last line after a run that stopped once the device had answered.
std::string IncompleteFirmwareText(const std::string& port);

class TDownloadRun {
 public:
  // partUnits: bytes per K7310 processor (index order), or one entry for a
  // single image; partNames name them (empty for a single image).
  TDownloadRun(TCliHost& host, const TDownloadOutput& output, std::vector<int64_t> partUnits,
               std::vector<std::string> partNames);

  // The status hand-over has set a text; the run status was published
  // before it. The end of a run is told at once; the progress line is drawn
  // once the hand-over is complete.
  void TextChanged();
  // A text the channel logged: a retry, failure or log event (--json), a
  // line on stderr (-v).
  void LogLine(const std::string& text);
  // A look at the device's silence (TCliHost::OnWatchTick): where the run
  // was when the device was last heard; the live line once an answer is late.
  void WatchTick(bool heard);
  // An answer counts as late once the device has been silent this long.
  void SetLateAfter(double seconds) { LateSeconds = seconds; }
  // "the device stopped answering at Main processor offset 4096: ..."
  std::string StallMessage() const;
  // Time-outs and signals: the run is stopped as the Abort button stops it.
  void Stop(const std::string& why, int code);
  void Start();

  // Waiting for the port after a port error, up to seconds (0: not at all);
  // restarted is called when it is back and the run starts again.
  void SetReconnect(double seconds, std::string port, std::function<void()> restarted);
  // The port failed during the run (its error has been shown): true while
  // the run waits for the port to come back.
  bool PortFailed();
  // Whether the device answered on a port that failed since.
  bool AnsweredBefore() const { return AnsweredBeforeFlag; }
  // The channel gave the run up by its own rule (a route that did not hold,
  // read protection): the exit code for it and the line that says why;
  // and whether the run had sent data to the device before.
  bool GaveUp() const { return GaveUpCode != ExitDone; }
  int GaveUpExitCode() const { return GaveUpCode; }
  const std::string& GaveUpLine() const { return GaveUpWhy; }
  bool SentData() const { return SentDataFlag; }

  // The run has ended with code (why: the error that ended it, if any;
  // deviceAnswered: the device took part, so a run that did not complete
  // has left it with part of the firmware): the closing line, and the done
  // event.
  void Finished(int code, const std::string& why, bool deviceAnswered);
  TProgress& Output() { return Progress; }
  // How the run ended, as the run record and the done event name it:
  // verified (every K7310 part read back), done, failed, stopped.
  TRunVerdict Outcome(int code) const;
  // Bytes written and seconds since the first start, over every attempt.
  int64_t BytesDone() const { return Meter.Figures().UnitsDone; }
  double TotalSeconds() const;

 private:
  void Draw();
  void GiveUpReconnecting();
  void Observe();  // takes the current run status into the meter and events
  // Where a run is, for messages: "Main processor offset 4096", "image (connecting)".
  std::string Where(const CmRunStatus& status) const;
  bool Late() const;
  void PostDraw();
  double Seconds() const;  // of the current attempt

  TCliHost& Host;
  TDownloadOutput Options;
  TProgress Progress;
  // Draws once a hand-over is complete; a draw still queued goes with this.
  THostCall Drawing;
  TRunMeter Meter;
  std::vector<int64_t> PartUnits;
  std::vector<std::string> PartNames;
  TLogLines Lines;
  double ReconnectSeconds = 0;
  std::string PortText;
  std::function<void()> Restarted;
  bool Reconnecting = false;
  bool AnsweredBeforeFlag = false;
  THostTimer ReconnectWatch;
  bool Started = false;
  bool Stopping = false;
  bool DrawPending = false;
  double LateSeconds = 0;  // 0: never shown
  bool WasLate = false;
  std::string LastHeardWhere;
  int32_t RunsBefore = 0;
  int LastPart = -2;
  int GaveUpCode = 0;
  std::string GaveUpWhy;
  bool SentDataFlag = false;
  int Attempts = 0;
  int Retries = 0;  // over every attempt
  std::chrono::steady_clock::time_point StartTime;
  std::chrono::steady_clock::time_point FirstStartTime;
  std::chrono::steady_clock::time_point LastProgressEvent{};
  std::string LastProgressJson;
};
