// The abstract base of every communication channel: a state machine that the
// worker thread advances one Step at a time, owning one serial port.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "comm/Commconfig.h"
#include "comm/Commerror.h"
#include "comm/Portwait.h"
#include "comm/Runstatus.h"
#include "comm/Serialport.h"

class TModel;

struct CmStatus {
  std::string Medium;  // "None" for the idle channel, "Serial" otherwise
  int Handle = -1;     // the open port, -1 when none
};

class CmBase {
 public:
  // A channel without a port error state (the idle channel).
  static constexpr int8_t NoPortErrorState = -1;

  // portErrorState: the state in which the channel's port is absent and
  // waited for (see "The port's life" below).
  CmBase(TModel& model, PortSettings* settings, int8_t portErrorState = NoPortErrorState);
  virtual ~CmBase();
  CmBase(const CmBase&) = delete;
  CmBase& operator=(const CmBase&) = delete;

  // In slot order. The threads go through RunStep, RunCommand and
  // RunTimerEvent below, which take the channel's lock as it needs; a test
  // that drives a channel from one thread may call these directly.
  virtual void Open(CmConfig* config) = 0;
  virtual void Step() = 0;
  virtual bool HasUpdate();
  virtual void UpdateStatus() = 0;
  virtual std::string PortName();
  virtual void Command(int code);
  virtual int GetState();
  virtual int TimerEvent(int event);

  CmStatus& Status() { return *StatusRecord; }
  // Bytes that have come from the device since the port was opened; the
  // host reads it while the worker runs, to tell a silent device. (Virtual
  // for stand-in channels that have no line.)
  virtual uint64_t BytesReceived() const { return Port.BytesReceived(); }

  // The entry points of the threads. Each decides the locking: a step always
  // runs under the channel's step lock; a channel whose steps never block
  // takes that lock around commands and timer events too, so that none lands
  // in the middle of a step and a stop takes effect after the step in
  // progress. A channel whose steps block (they wait for replies up to a
  // second) keeps its commands lock-free instead, so that a stop is never
  // held up by a waiting step.
  void RunStep();               // the worker thread
  void RunCommand(int code);    // the host thread
  // The host thread. stillDue, when given, runs first under the same lock:
  // false drops the event (a reply timer expiry that a step made stale while
  // it waited for the lock).
  int RunTimerEvent(int event, const std::function<bool()>& stillDue = {});

 protected:
  // Called by the constructor of a channel whose steps never block.
  void SerialiseCommands() { SerialisedCommands = true; }

  // Port operations; each raises ECommError with its fixed text.
  void OpenPort();
  void ApplySettings();                              // the channel's own settings
  void ApplySettings(const PortSettings* settings);  // baud and parity from another record
  void ApplyTimeouts();                              // every read waits up to 1000 ms in total
  void ApplyTimeouts(const PortTimeouts& timeouts, const char* errorText);
  // A read returns at once with what has arrived: the framed channels poll
  // the line once a step and time their replies with the reply timer.
  void ApplyReadWhatHasArrived();
  // One write of the whole frame, then a flush. Each gives up with its port
  // error when the line has not taken the bytes within their wire time and
  // 2 s, so that a stalled adapter never holds the worker (or a command
  // waiting for the step lock) for good.
  void WritePort(const uint8_t* data, size_t count);
  // One read of up to count bytes under the port's time-outs.
  size_t ReadPort(uint8_t* buffer, size_t count, const char* errorText);
  // Reads until a read returns nothing, discarding what came.
  void DiscardPendingInput(const char* errorText);
  // Milliseconds until the bytes written so far have left the line. A reply
  // timer armed after a write adds them, so that it counts from then.
  int PendingWireMs() const;
  void ClosePort();
  // The clock of the port: the channel's own pauses and waits go by it.
  TClock& Clock() const { return Port.Clock(); }

  // The port's life, the same for every channel that owns a port. The
  // channel keeps its state in State_; in its port error state the port is
  // absent: the channel tries to open it again once a second, and at once
  // when the user starts a run, and shows why it is absent meanwhile.
  //
  // Opens the port and sets the line up; raises the port error. By default
  // with the channel's own settings and reads that wait up to 1000 ms.
  virtual void OpenLine();
  // The state once the line has opened in Open.
  virtual int8_t OpenedState();
  // Open's work: keeps config, opens the line and enters OpenedState(). A
  // port error closes the port, enters the port error state, is recorded as
  // the run status's failure, starts the wait for the port and is raised
  // again.
  void OpenOrWait(CmConfig* config);
  // The step of the port error state: sleeps until the next attempt, or
  // tries OpenLine once. The failure of an attempt the user asked for
  // (requested) is logged and shown once, by ShowPortMessage; an open is
  // logged. True once the port is open: the channel then picks its state.
  bool ReopenStep(bool& requested);
  // At an idle step: a port that has hung up (the device is gone) is closed,
  // the cause logged and the port waited for. The state moves from from (the
  // state the step began in) to the port error state unless the host has
  // changed it meanwhile. Whether it moved.
  bool WatchForHangup(int8_t from);
  // A port error in a run: the run has failed. The error, with the hang-up
  // cause on a second line when the port has hung up (a cable pulled), is
  // the run status's failure; the port is waited for, the port error state
  // entered, PortFailed called and the error raised again, for the worker to
  // show it and end.
  [[noreturn]] void FailRun(const ECommError& error);
  // A port error ends the run, before the error goes to the log.
  virtual void PortFailed();
  // "Error!" and why the port is absent, for the state text.
  std::string PortErrorText() const;
  // A start in the port error state (host thread): one attempt to open at
  // once, whose failure is shown.
  void RequestPortAttempt();
  // In UpdateStatus: shows the failure of such an attempt, once.
  void ShowPortMessage();
  // The hang-up cause for this channel's port, with what its host does next.
  std::string HangupCause() const;

  TModel& Model;
  std::atomic<bool> AbortRequest{false};
  std::atomic<bool> StatusChanged{false};
  std::atomic<int32_t> DoneCount{0};
  std::unique_ptr<CmStatus> StatusRecord;
  CmConfig* Config = nullptr;
  PortSettings* Settings;
  // The channel's state, written by the steps and by the host's commands.
  std::atomic<int8_t> State_{0};
  const int8_t PortErrorState;
  CmRunHistory History;

 private:
  // Whether the open port has hung up; it is then closed, the cause logged,
  // and the port waited for.
  bool TakeHangup();
  std::string WithHangupCause(const std::string& error) const;

  CmPortWait PortWait;
  std::mutex StepLock;
  bool SerialisedCommands = false;
  std::unique_ptr<TSerialPort> OwnedPort;  // from the port factory

 protected:
  TSerialPort& Port;
};
