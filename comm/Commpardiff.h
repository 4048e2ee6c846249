// The parameter channel that only reads: for every parameter of the loaded
// list that the parameter download would send (the same list, the same
// send/skip rule) it sends the download's read request and keeps the value
// the device holds. It never sends a write request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/Commframed.h"
#include "comm/Runstatus.h"

struct CmDeviceValue {
  int32_t Number = 0;
  std::string Value;  // as the device holds it
};

class CmParDiff : public CmFramed {
 public:
  enum State : int8_t {
    NoList = 0,
    Ready = 1,
    StartRequested = 2,
    PortError = 3,
    SendRead = 4,
    WaitRead = 5,
  };
  static constexpr int ReplyTimeoutMs = 1000;

  // values: one entry per parameter read, appended on the worker thread and
  // read by the host once the run has ended. numbers: the parameters to
  // read, in order (a file of the host's that the model has not loaded);
  // null: those the parameter download would send of the loaded list.
  CmParDiff(TModel& model, PortSettings* settings, std::shared_ptr<std::vector<CmDeviceValue>> values,
            std::shared_ptr<const std::vector<int32_t>> numbers = nullptr);
  ~CmParDiff() override;

  void UpdateStatus() override;
  void Command(int code) override;
  CmRunStatus RunStatus() const;

 private:
  int8_t OpenedState() override;
  int Request(int8_t sendState, uint8_t* data) override;
  int8_t Answered(int8_t sendState, int8_t next) override;
  void TimedOut(int8_t sendState) override;
  void StepOther(int8_t state) override;

  // The parameter after after, from Numbers or the loaded list.
  bool NextNumber(int32_t after, int32_t& number);
  int32_t NumberCount() const;

  std::shared_ptr<std::vector<CmDeviceValue>> Values;
  std::shared_ptr<const std::vector<int32_t>> Numbers;
  int32_t ParNumber = 0;
  std::string FileValue;
  std::atomic<int32_t> Attempts{0};
  std::atomic<int32_t> Done{0};
  std::atomic<int32_t> Total{0};
};
