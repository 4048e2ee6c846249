// The one model of the application: owns the active channel and the worker
// thread that drives it, the selected operation and its data, the total hex
// tool's data, and the channels' reply timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commconfig.h"
#include "core/Modelswdl.h"
#include "core/Modeltotalhex.h"
#include "core/Replytimer.h"

#include "core/Channelfactory.h"
#include "core/Runlook.h"

class CmBase;
class TCommThread;
class THost;

class TModel {
 public:
  // Reads the model's INI keys. With writeIniAtExit false (the command line)
  // the destructor leaves the INI file alone.
  explicit TModel(THost& host, bool writeIniAtExit = true);
  // Writes the model's INI keys, then destroys channel and thread. A thread
  // still running is stopped first.
  ~TModel();
  TModel(const TModel&) = delete;
  TModel& operator=(const TModel&) = delete;

  // Replaces channel and thread for the configuration. Only after the old
  // thread has left its loop (or before the first one).
  void Restart(CmConfig& config);
  // Asks the worker thread to end; does not wait.
  void StopCommunication();
  void SendCommand(int code);
  void Start();
  void Abort();
  std::string PortName() const;
  static void ListOperations(std::vector<std::string>& list);
  void StartReplyTimer(int milliseconds);
  void StopReplyTimer();
  void ReplyTimeout();
  int ChannelState() const;
  // Whether the channel is moving data: a download or parameter download
  // from its start request on (state 2 or more, but not 3, where it waits
  // for its port), an upload while it receives (state 1). Actions that would end the channel ask the user first then.
  bool InTransfer() const;

  bool ThreadRunning() const;
  // A run of a channel that only looks (identify, back up, verify, compare):
  // the next restart builds its channel on the port and with the line
  // settings of its operation, Start and Abort go to it, and its run is
  // named, limited and concluded as the look says. Null hands the port back
  // to the channel of the operation at the restart after. The operation and
  // the configuration stay as they are.
  void SetLook(std::shared_ptr<const TRunLook> look);
  const TRunLook* CurrentLook() const { return Look.get(); }
  // Which channel a look builds instead of its own; tests put stand-ins here.
  void SetLookChannelFactory(TChannelFactory factory) { LookChannelFactory = std::move(factory); }
  // What the last looking run found once it completed (and concluded).
  const TLookFinding& LookFinding() const { return Finding; }
  // Counts the channels built, so that a host sees when the one it asked
  // for is there.
  uint32_t Restarts() const { return RestartCount; }
  // Which channel Restart builds; the default serves each operation with its
  // device channel. Tests put channels of their own here.
  void SetChannelFactory(TChannelFactory factory) { ChannelFactory = std::move(factory); }
  CmBase* CurrentChannel() const { return Channel.get(); }
  // Bytes the channel has received from the device since its port opened; 0
  // without a channel.
  uint64_t DeviceBytes() const;
  // A run of the operation that could not begin (the channel it needed
  // could not be built): it starts and ends at once as failed with cause,
  // so that it has its line in the log, its record and its cause on the
  // bar as any failed run.
  void FailRunUnstarted(const std::string& cause);
  // Whether a channel and its thread are there (a restart that threw
  // leaves none until the next).
  bool HasChannel() const { return Channel && Thread; }
  // The backup file written before the download about to start (the
  // desktop's backup before download): the next run of the operation's
  // channel names it in its line and record. A restart forgets it.
  void SetRunBackup(const std::string& file) { NextRunBackup = file; }
  // What the log's line for the run in progress (or the last run) names.
  const TRunLabel& CurrentRunLabel() const { return RunLabel; }
  // The run record's operation of that run when it only looked ("read
  // k7310"); empty for the operation's own run.
  const std::string& CurrentLookRecord() const { return LookRecord; }
  TCommThread* CurrentThread() const { return Thread.get(); }
  THost& Host() const { return HostRef; }
  TReplyTimer& ReplyTimer() { return tmCommTimeout; }

  TModelSwDl SwDl;
  TModelTotalHex TotalHex;
  bool ToolMenu = false;

 private:
  void WriteIniKeys();
  // The operation kind that Start, Abort and InTransfer follow.
  uint8_t RunKind() const;
  void ReplyTimerExpired(uint64_t generation);
  // Command to the channel, serialised with a step in progress for the
  // channels whose steps never block.
  void ChannelCommand(int code);

  THost& HostRef;
  std::shared_ptr<const TRunLook> Look;
  TChannelFactory LookChannelFactory;
  std::shared_ptr<const TRunLook> RunLook;  // the look of the run in progress
  TLookFinding Finding;
  uint32_t RestartCount = 0;
  TRunLabel RunLabel;
  std::string LookRecord;  // the run in progress, for its line in the log
  std::string NextRunBackup;
  bool WriteIniAtExit;
  bool ShuttingDown = false;
  TChannelFactory ChannelFactory;
  std::unique_ptr<PortSettings> ChannelSettings;  // the running channel's copy
  std::unique_ptr<CmBase> Channel;
  std::unique_ptr<TCommThread> Thread;
  TReplyTimer tmCommTimeout;
};
