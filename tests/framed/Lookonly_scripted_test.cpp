// The framed channels that only look, against the scripted framed device on
// a fake clock: params diff sends the parameter download's read request for
// each parameter that download would send, and never a write request; the
// TRX5170L identification sends the connect and the revision request at 1200
// baud and nothing after them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commident5170.h"
#include "comm/Commpardiff.h"
#include "tests/framed/Framedrun.h"
#include "tests/framed/Frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ParDiffScripted : FramedRun {
  std::shared_ptr<std::vector<CmDeviceValue>> Values = std::make_shared<std::vector<CmDeviceValue>>();

  void Run(const std::string& parameterFile) {
    Host.Factory = [this](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
      return std::make_unique<CmParDiff>(model, settings, Values);
    };
    Begin(3, "params.txt", parameterFile, "Ready for transfer to device");
    const int32_t before = Host.RunStatus().CompletedRuns;
    Host.PressStart();
    ASSERT_TRUE(Host.WaitForCompletedRuns(before + 1, 30000)) << Host.StateText();
  }
};

TEST_F(ParDiffScripted, ReadsWhatTheDownloadWouldSendAndWritesNothing) {
  Device.SetParameter(5, "7");
  // 3 comes after 5 in the file: the download skips it, and so does the diff.
  Run("Par.5:Filter :1000\r\n3:9\r\n12:3\r\n");
  auto host = [](const Bytes& data) { return TTraceFrame{true, MakeFrame(0xD2, data)}; };
  auto device = [](const Bytes& data) { return TTraceFrame{false, MakeFrame(0xD3, data)}; };
  const std::vector<TTraceFrame> expected = {
      host({5, 0}), device(NumberAndField(5, "7")),
      host({12, 0}), device(NumberAndField(12, "")),
  };
  EXPECT_EQ(TraceOf(Device.Records()), expected);
  ASSERT_EQ(Values->size(), 2u);
  EXPECT_EQ((*Values)[0].Number, 5);
  EXPECT_EQ((*Values)[0].Value, "7");
  EXPECT_EQ((*Values)[1].Number, 12);
  EXPECT_EQ((*Values)[1].Value, "");
  for (const TLineRecord& write : HostWrites()) EXPECT_NE(write.Bytes[3], 0xD0) << "a write request went out";
}

TEST_F(ParDiffScripted, ALostAnswerIsAskedForAgainAfterTheReplyTime) {
  Device.SetParameter(1, "2");
  Device.LoseAnswer(0xD2, 0);  // the answer to the first read request
  Run("1:2\r\n");
  const std::vector<TLineRecord> writes = HostWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Bytes, writes[1].Bytes);
  EXPECT_GE(Millis(writes[1].First - writes[0].First).count(), CmParDiff::ReplyTimeoutMs);
  ASSERT_EQ(Values->size(), 1u);
  EXPECT_EQ((*Values)[0].Value, "2");
}

TEST_F(FramedRun, Trx5170lIdentifyAsksConnectAndRevisionAt1200BaudOnly) {
  auto identity = std::make_shared<CmTrx5170Identity>();
  Host.Factory = [identity](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmIdent5170>(model, settings, identity);
  };
  Host.StartOn(2, DevicePath, 115200);
  ASSERT_TRUE(Host.WaitForRest()) << Host.StateText();
  Host.PressStart();
  ASSERT_TRUE(Host.WaitForCompletedRuns(1, 30000)) << Host.StateText();
  const std::vector<TTraceFrame> expected = {
      {true, MakeFrame(0x00, {})}, {false, MakeFrame(0x01, {0x51, 0x70, 0x01})},
      {true, MakeFrame(0xE0, {})}, {false, MakeFrame(0xE1, {'T', 'R', 'X', ' ', 'B', 'L', ' ', '2', '.', '0'})},
  };
  EXPECT_EQ(TraceOf(Device.Records()), expected);
  EXPECT_EQ(Device.RatesSet(), std::vector<int32_t>{1200});
  EXPECT_EQ(identity->Revision, (Bytes{'T', 'R', 'X', ' ', 'B', 'L', ' ', '2', '.', '0'}));
}

}  // namespace
