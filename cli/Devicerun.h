// The one way a command runs against a device on one port: the host with
// the command's channel, held to the library's run supervisor (connect,
// stall and run limits); progress on stderr with the rate and the time left;
// the --json events (start, part, progress, retry, failure, log, reconnect,
// done); the wait for a port that went away (download --reconnect); the
// log's line for the run, the run record and the done event, all from one
// clock and one verdict. What differs between the commands is a table of
// plain fields and a few hooks (TDeviceCommand). With several ports a
// command runs one such run in a process per port (Parallelrun.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Clihost.h"
#include "cli/Commandargs.h"
#include "cli/Deviceoptions.h"
#include "cli/Loglines.h"
#include "cli/Progress.h"
#include "core/Imagechecksum.h"
#include "core/Jsonline.h"
#include "core/Runmeter.h"
#include "core/Runverdict.h"

class TDeviceRun;

// What a command makes of a run that completed, or that it ended itself.
struct TDeviceVerdict {
  int Code = 0;
  std::string Cause;   // why the code is not 0
  int64_t Units = -1;  // for the log's line; -1: as far as the run got
  int64_t Bytes = -1;  // the record's and the done event's bytes; -1: as TDeviceCommand::Bytes says
};

// What the bytes of a run's record, done event and table are.
enum class TRunBytes {
  Moved,     // the bytes the run moved: written (download), read (read), compared (verify)
  None,      // nothing is moved but answers (identify): 0
  FileSize,  // the size of the file sent, compared or stored, once the run has completed (params)
};

struct TDeviceCommand {
  std::string Kind;             // the start event's kind: "k7310", "trx5170l", "params"; empty: none
  std::string LogOperation;     // the log's line: "Software Download - K7310", "Read - K7310"
  std::string RecordOperation;  // the run record's: "download k7310", "read k7310"
  std::string File;             // the file the run reads or writes; empty: none
  // A firmware download's image: its checksums end the log's line, its
  // SHA-256 goes in the run record (image_sha256).
  std::optional<TImageChecksum> ImageSums;
  uint8_t Operation = 0;        // whose line settings and INI section the run uses
  TChannelFactory Factory;      // the channel, when not the operation's own

  // The units of each part the run moves (K7310 processors by index, or one
  // entry) and the parts' names (none for a run of one part).
  std::vector<int64_t> PartUnits;
  std::vector<std::string> PartNames;
  bool VerifyPass = false;           // each part is read back whole after it is written
  const char* UnitWord = "bytes";    // the units of the progress and the log's line
  bool CountsUnits = true;           // the start event gives the units' total (under UnitWord)
  TRunVerdict Success = TRunVerdict::Done;  // how a run that ends with 0 is named
  TRunBytes Bytes = TRunBytes::Moved;

  // The limits: K7310 for the longest answer wait, the bytes both ways for
  // the default time-out (or a time-out of its own), and which of the
  // supervisor's watches hold.
  bool K7310 = false;
  int64_t RunBytes = 0;
  double DefaultTimeout = 0;  // 0: from RunBytes
  bool ConnectLimit = true;
  bool StallLimit = true;     // false: only with --stall-timeout

  // Texts: the heading's subject ("total.hex (...) to ", "listening on "),
  // where a run without parts is ("image offset 512", "the device (connecting)"),
  // whether a run that stops in the middle leaves the device with part of
  // its firmware, whether a live progress line is drawn.
  std::string Subject;
  std::string WholeName = "the device";
  bool MayLeaveIncomplete = false;
  bool ShowsProgress = true;
  // The run's part, progress, retry, failure and log events with --json;
  // false where the command's own events tell the run (params send's rows,
  // params receive's lines; the parameter channels log a table, no failures).
  bool RunEvents = true;
  // Said (not with -q) once the run has completed, with the channel's state:
  // "done, every part verified" -> "qmss download: done, every part verified (Ready for download)".
  std::string CompletedText;

  // After the port has opened, before the run starts (a file to load): -1
  // goes on; another code ends the command, why says why.
  std::function<int(TDeviceRun&, std::string& why)> Prepare;
  // The command's own fields of the start and done events.
  std::function<void(TJsonLine&)> StartFields;
  std::function<void(TDeviceRun&, TJsonLine&)> DoneFields;
  // At each status the channel hands over, before the run's own handling.
  std::function<void(TDeviceRun&)> OnStatus;
  // The run has completed: whether the command has all it needs to conclude
  // (params send: every row read back); unset: yes. A command that ends its
  // runs itself (params receive, through Finish) says no.
  std::function<bool(TDeviceRun&)> ResultsComplete;
  // The run has completed: the command's results (its table on stdout or
  // its events) and verdict.
  std::function<TDeviceVerdict(TDeviceRun&)> Conclude;
  // The run ended before it completed (a limit, a signal, a port error),
  // with verdict (its code and cause): true when the command had all it
  // reads all the same and has made the verdict its own (read: a backup
  // whose every block was agreed is written though the device did not
  // answer its final reboot). Unset or false: the run's end stands.
  std::function<bool(TDeviceRun&, TDeviceVerdict& verdict)> Salvage;
  // The units of a run that did not complete; unset: the meter's.
  std::function<int64_t()> UnitsSoFar;
  // Words after a stop's reason: " after 3 of 12 parameters".
  std::function<std::string()> StopDetail;
  // A signal, or a limit reached: true when the command has handled it
  // (params receive stops listening, as its Stop button does); unset or
  // false: the run is stopped as Abort stops it.
  std::function<bool(TDeviceRun&)> OnSignal;
  std::function<bool(TDeviceRun&, TRunLimit)> OnLimit;
  // The run's one-shot timer expired (StartTimer).
  std::function<void(TDeviceRun&)> OnTimer;
  // The closing lines on stderr after the driver's own (code: the exit
  // code); the model is gone by then.
  std::function<void(TDeviceRun&, int code)> Closing;
};

// A parameter file loaded into the run's model as the view's Open loads it:
// -1, or ExitUsage with why when the file cannot be read. For Prepare.
int LoadParameterFile(TDeviceRun& run, const std::string& fileName, std::string& why);

// Runs the command on the one port of options.
int RunOnDevice(const TCommandArgs& args, const TDeviceOptions& options, TDeviceCommand& command);

// The last line after a run that stopped once the device had answered.
std::string IncompleteFirmwareText(const std::string& port);

class TDeviceRun {
 public:
  TDeviceRun(const TCommandArgs& args, const TDeviceOptions& options, TDeviceCommand& command);
  // The host ends while everything its calls reach is still there.
  ~TDeviceRun();
  TDeviceRun(const TDeviceRun&) = delete;
  TDeviceRun& operator=(const TDeviceRun&) = delete;
  int Execute();

  TCliHost& Host() { return TheHost; }
  TProgress& Progress() { return Out; }
  const TLineOptions& Line() const { return LineSettings; }
  // "qmss read: " for messages.
  const std::string& Prefix() const { return MessagePrefix; }
  bool Json() const { return Options.Json; }
  bool Quiet() const { return Options.Quiet; }
  bool Verbose() const { return Options.Verbose; }
  // Where the command's table goes: stdout, or with --json the table pipe of
  // a process that runs one of several ports (null: none).
  FILE* Table() const { return TableOut; }
  // The run had completed when it ended.
  bool Completed() const { return CompletedFlag; }
  // Seconds of the whole run, every attempt (frozen once it has ended).
  double Seconds() const;
  // The whole run's figures (units done, rate), and the parts verified.
  const TRunMeter& Figures() const { return Meter; }
  int Attempts() const { return AttemptCount; }
  // The command ends the run with its verdict (params receive's end).
  void Finish(const TDeviceVerdict& verdict);
  // A time-out or a signal: the run is stopped as Abort stops it, ending as
  // failed with why (a signal: stopped), and the command ends with code.
  void Stop(const std::string& why, int code);
  // A one-shot timer on the run's loop for the command (OnTimer): params
  // receive's idle time.
  void StartTimer(int milliseconds) { CommandTimer.Start(milliseconds); }
  void StopTimer() { CommandTimer.Stop(); }

 private:
  void WireHost();  // the host's calls to this run
  void BeginRun();  // the limits, the heading and the start event; the run starts
  int EndRun(int code);  // the verdict, the log's line, the record, the closing lines, the done event
  int64_t BytesOf(int code) const;
  void Observe();  // the current status into the meter and the events
  void StatusHandedOver(bool texts);
  void WatchTick(bool heard);
  void LimitReached(TRunLimit limit);
  void Signal();
  void Draw();
  void PostDraw();
  bool Late();
  void LogLine(const std::string& text);
  void AttemptEnded(const struct TRunEnd& end);
  void StartAttempt();
  bool PortFailed();
  void GiveUpReconnecting();
  std::string Where(const CmRunStatus& status) const;
  double AttemptSeconds() const;
  int Refuse(int code, const std::string& why);  // before the run: message, done event
  void WriteRecord(TRunVerdict verdict, int64_t bytes, const std::string& cause);
  struct TRunLabel Label();

  const TCommandArgs& Args;
  TDeviceOptions Options;
  TDeviceCommand& Command;
  TLineOptions LineSettings;
  std::string MessagePrefix;
  TCliHost TheHost;
  TProgress Out;
  THostCall Drawing;  // draws once a hand-over is complete; a draw still queued goes with this
  THostTimer ReconnectWatch;
  THostTimer CommandTimer;
  TRunMeter Meter;
  TLogLines Lines;
  FILE* TableOut = nullptr;
  std::string RecordTime;

  bool Started = false;
  bool Stopping = false;
  bool Ended = false;
  bool CompletedFlag = false;
  bool DrawPending = false;
  bool WasLate = false;
  bool Reconnecting = false;
  bool AnsweredBefore = false;  // the device answered on a port that failed since
  bool StopSaid = false;        // why the run stopped is on stderr already
  bool SentData = false;        // the run got as far as moving data
  bool ChannelGaveUp = false;   // the channel failed the run by its own rule
  double StallSeconds = 0;
  double LateSeconds = 0;
  double AttemptStart = 0;  // Seconds() when the current attempt started
  double EndSeconds = 0;
  int32_t RunsBefore = 0;
  int LastPart = -2;
  int AttemptCount = 0;
  int Retries = 0;
  TDeviceVerdict Ending;      // set by Stop, Finish, a limit or completion
  bool EndingGiven = false;
  std::string LogCause;       // the log line's words for why the run failed, when not Ending.Cause
  std::string PendingAttemptLine;  // the model's line for an attempt that ended; written when a new one follows
  std::chrono::steady_clock::time_point LastProgressEvent{};
  std::string LastProgressJson;
};
