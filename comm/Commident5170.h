// The TRX5170L channel that only asks who is there: the connect and the
// boot-loader revision request of the download dialogue, at 1200 baud, and
// nothing after them. No rate change and no signature frame go out, so the
// device is left as a stopped download leaves it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commframed.h"
#include "comm/Runstatus.h"

// What the run found; the host reads it once the run has ended.
struct CmTrx5170Identity {
  bool Connected = false;          // the connect was answered
  std::vector<uint8_t> Connect;    // the connect answer's data
  std::vector<uint8_t> Revision;   // the revision answer's 10 data bytes; empty when none came
};

class CmIdent5170 : public CmFramed {
 public:
  enum State : int8_t {
    Ready = 1,
    StartRequested = 2,
    PortError = 3,
    SendConnect = 4,
    WaitConnect = 5,
    SendRevision = 6,
    WaitRevision = 7,
  };
  static constexpr int ReplyTimeoutMs = 500;
  static constexpr int32_t ConnectBaudRate = 1200;

  CmIdent5170(TModel& model, PortSettings* settings, std::shared_ptr<CmTrx5170Identity> result);
  ~CmIdent5170() override;

  void UpdateStatus() override;
  void Command(int code) override;
  CmRunStatus RunStatus() const;

 private:
  void ApplyLineSettings() override;
  int8_t OpenedState() override { return Ready; }
  int8_t Answered(int8_t sendState, int8_t next) override;
  void TimedOut(int8_t sendState) override;
  void StepOther(int8_t state) override;

  std::shared_ptr<CmTrx5170Identity> Result;
  std::atomic<int32_t> Attempts{0};
};
