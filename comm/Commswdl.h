// The K7310 firmware download channel. It loads one combined image into the
// device's main, display, load-cell communication and Ethernet processors
// through their boot loaders, one processor after the other: connect, erase
// and write every 256-byte block and read it back, read the whole part once
// more to verify it, start it with Go; after the Ethernet processor a final
// reboot restarts the main processor. A processor behind the main processor
// is written only once the route check has shown that its own boot loader
// answers. One state per Step; the connect, Go and the final reboot are the
// K7310 link's (Commlink7310.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/Commlink7310.h"
#include "comm/Runstatus.h"

class HexFile;
struct TAwaitedReply;

class CmSwDl7310 : public CmLink7310 {
 public:
  // The states; the numbers are what GetState returns.
  static constexpr int8_t NoFile = 0;
  static constexpr int8_t Ready = 1;
  static constexpr int8_t Start = 2;
  static constexpr int8_t Error = 3;  // the port is absent: waiting for it
  static constexpr int8_t Connect = 4;
  static constexpr int8_t ConnectReply = 5;
  static constexpr int8_t EraseCommand = 6;
  static constexpr int8_t EraseCommandAck = 7;
  static constexpr int8_t ErasePage = 8;
  static constexpr int8_t ErasePageAck = 9;
  static constexpr int8_t WriteCommand = 10;
  static constexpr int8_t WriteCommandAck = 11;
  static constexpr int8_t WriteAddress = 12;
  static constexpr int8_t WriteAddressAck = 13;
  static constexpr int8_t WriteData = 14;
  static constexpr int8_t WriteDataAck = 15;
  static constexpr int8_t ReadCommand = 16;
  static constexpr int8_t ReadCommandAck = 17;
  static constexpr int8_t ReadAddress = 18;
  static constexpr int8_t ReadAddressAck = 19;
  static constexpr int8_t ReadLength = 20;
  static constexpr int8_t ReadLengthAck = 21;
  static constexpr int8_t ReadData = 22;
  static constexpr int8_t VerifyCommand = 23;
  static constexpr int8_t VerifyCommandAck = 24;
  static constexpr int8_t VerifyAddress = 25;
  static constexpr int8_t VerifyAddressAck = 26;
  static constexpr int8_t VerifyLength = 27;
  static constexpr int8_t VerifyLengthAck = 28;
  static constexpr int8_t VerifyData = 29;
  static constexpr int8_t GoCommand = 30;
  static constexpr int8_t GoCommandAck = 31;
  static constexpr int8_t GoAddress = 32;
  static constexpr int8_t GoAddressAck = 33;
  static constexpr int8_t NextProcessor = 34;
  static constexpr int8_t FinalEscape = 35;
  static constexpr int8_t FinalEscapeReply = 36;
  static constexpr int8_t FinalConnect = 37;
  static constexpr int8_t FinalConnectReply = 38;
  static constexpr int8_t FinalGoCommand = 39;
  static constexpr int8_t FinalGoCommandAck = 40;
  static constexpr int8_t FinalGoAddress = 41;
  static constexpr int8_t FinalGoAddressAck = 42;
  // Before the first erase of a processor behind the main processor: the
  // route check, and the main processor's program started again when its
  // boot loader answered in the other's place.
  static constexpr int8_t RouteCheck = 43;
  static constexpr int8_t ReleaseMain = 44;
  // The sixth failed reply since the last reset point, when all six were
  // refusals of erase, write or read: does the device refuse Read Memory?
  static constexpr int8_t ProtectionCheck = 45;

  CmSwDl7310(TModel& model, PortSettings* settings);

  void Open(CmConfig* config) override;
  void Step() override;
  void UpdateStatus() override;
  void Command(int code) override;
  int GetState() override;

  // The run status of the current state (published by UpdateStatus).
  CmRunStatus RunStatus() const;

 private:
  // No file, or ready when an image is loaded.
  int8_t OpenedState() override;

  // The state actions of the download's own states. Each returns the next state.
  int8_t Perform(int8_t state);
  int8_t StartRun();
  int8_t ErasePageAcknowledged();
  int8_t SendWriteData();
  int8_t CompareReadBack();
  int8_t CompareVerifyBlock();
  int8_t CheckProtection();

  // What follows the link's shared states.
  int8_t ProcessorOpened() override;
  int8_t ConnectGaveUp() override;
  // The main processor's connect repeats without limit (the host's connect
  // time-out ends a wait for a device that is not there); a processor
  // behind it gives up after ConnectAttempts.
  bool ConnectsAreCounted() const override { return Processor > 1; }
  int8_t ProcessorStarted() override;
  int8_t TooManyFailures(CmNextFrame next) override;
  void RebootDone() override;
  int8_t ReopenedState(bool requested) override;

  // The run ends as failed by the download's own rule: cause, and the line
  // that says why (logged).
  int8_t GiveUp(CmFailCause cause, const std::string& line);
  // Reads a data block of CurLength bytes; a wrong count logs the count line.
  bool ReadBlock(const char* countPrefix);
  // Block position of the first byte that differs from the image, -1 if none.
  int32_t FirstDifference() const;

  // The byte the download sends for a position of the current part.
  uint8_t ImageByte(int32_t offset) const;
  int32_t PartLength() const;  // U(Processor)

  // Fields of the download beside the link's (Processor, Routed, Offset,
  // CurLength, RetryCount, the frame being assembled).
  bool HasPart[4] = {};
  int32_t RangeStart[4];
  int32_t RangeSize[4];
  int32_t PageSize[4];
  // Read-backs of the current block that differed in a row; past
  // ReadBackRewrites each counts as a failed reply.
  static constexpr int ReadBackRewrites = 3;
  int ReadBackDifferences = 0;
  // The command the last refusal answered, for the protection's line.
  const char* LastRefused = "";

  // The used length of each part, taken once per run from its image.
  int32_t UsedLength[4] = {-1, -1, -1, -1};
  // The image the run started with, and the one this step took. A step whose
  // image is no longer the run's (a file was loaded meanwhile) gives the run up.
  std::shared_ptr<const HexFile> RunImage;
  std::shared_ptr<const HexFile> Image;
  bool RunCompleted = false;  // the step ended a run with the final reboot
  bool RunEnded = false;      // the step ended a run: final reboot, or Go of the last part
  // The step gave the run up by the download's own rule, for this cause.
  CmFailCause GaveUpCause = CmFailCause::None;
  std::string GaveUpText;  // the cause of a run given up, in a technician's words
};
