// The stand-in of a channel that only looks (TModel::SetLookChannelFactory):
// ready once built, recording its commands as the other stand-ins do, and
// counting the device's bytes the test says came.
#pragma once

#include <atomic>
#include <cstdint>

#include "comm/Channelcodes.h"
#include "tests/desksupport/Recordingchannel.h"

class TLookStandIn : public TRecordingChannel {
 public:
  TLookStandIn(TModel& model, PortSettings* settings, TChannelScript& script, std::atomic<uint64_t>& bytes,
               int& built)
      : TRecordingChannel(model, settings, script), Own(script), Bytes(bytes) {
    ++built;
  }
  void Open(CmConfig* config) override {
    TRecordingChannel::Open(config);
    Own.State = CmState::Ready;
  }
  uint64_t BytesReceived() const override { return Bytes; }

 private:
  TChannelScript& Own;
  std::atomic<uint64_t>& Bytes;
};

