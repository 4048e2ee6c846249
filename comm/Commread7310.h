// The K7310 channel that only looks: it identifies each processor's boot
// loader (Get, Get Version, Get ID), reads the flash into memory (a backup),
// or reads the parts a file holds and compares them with it (verify). It
// never erases or writes. Every processor it opened is started again with Go,
// and a run that reached the device ends with the final reboot, so that the
// device runs again as after a download. The connect, the route check, Go and
// the final reboot are the K7310 link's (Commlink7310.h), as in the download.
// One state per Step, blocking reads as in the download; a step of the
// reading carries whole blocks, so that the worker's pause after each step
// does not slow the line down.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commlink7310.h"
#include "comm/K7310map.h"
#include "comm/Runstatus.h"

class HexFile;
struct TAwaitedReply;

enum class CmK7310Task : uint8_t { Identify, Read, Verify };

// Why a processor gave nothing: it did not answer its connect at all, or what
// came was no boot-loader answer (another rate or parity on the line), or the
// main processor answered in its place (its route did not hold), or for the
// main processor, a processor behind it answered (its route had not dropped).
enum class CmSilence : uint8_t { None, NoAnswer, WrongLine, RouteNotHeld, LineNotReleased };

// What the run found of one processor.
struct CmK7310Unit {
  bool Wanted = false;    // the run goes to it
  bool Answered = false;  // its boot loader opened a session
  CmSilence Silence = CmSilence::None;
  bool Skipped = false;   // not tried: the main processor did not answer
  // Identify.
  int BootVersion = -1;             // from Get
  std::vector<uint8_t> Commands;    // the command codes Get lists
  int VersionByte = -1;             // from Get Version
  uint8_t OptionBytes[2] = {};
  int ProductId = -1;               // from Get ID
  bool Identified = false;          // Get, Get Version and Get ID all answered
  // Read and verify.
  int32_t Length = 0;                 // bytes of the range to read (verify: the file's used length)
  std::vector<uint8_t> Flash;         // what was read, Length bytes (verify: blocks not read stay 0xFF)
  bool Protected = false;             // Read Memory refused: read protection
  bool Complete = false;              // every block wanted was read
  // A block whose reads did not agree within ReadsToAgree: nothing of the
  // processor counts as read.
  bool Unsettled = false;
  int64_t UnsettledOffset = -1;
  int64_t FirstDifference = -1;       // verify: offset of the first differing byte
  int64_t Differences = 0;            // verify: differing bytes
};

// The task of a run and what it found. The host fills it before the start
// and reads it once the run has ended (the worker writes it during the run).
struct CmK7310Job {
  CmK7310Task Task = CmK7310Task::Identify;
  bool Wanted[K7310ProcessorCount] = {true, true, true, true};
  // Verify: the file, in the combined image's layout.
  std::shared_ptr<const HexFile> File;
  CmK7310Unit Units[K7310ProcessorCount];
};

class CmRead7310 : public CmLink7310 {
 public:
  static constexpr int8_t Ready = 1;
  static constexpr int8_t Start = 2;
  static constexpr int8_t Error = 3;  // the port is absent: waiting for it
  static constexpr int8_t Connect = 4;
  static constexpr int8_t ConnectReply = 5;
  static constexpr int8_t RouteCheck = 6;
  static constexpr int8_t ReleaseMain = 7;
  static constexpr int8_t GetCommand = 8;
  static constexpr int8_t GetReply = 9;
  static constexpr int8_t VersionCommand = 10;
  static constexpr int8_t VersionReply = 11;
  static constexpr int8_t IdCommand = 12;
  static constexpr int8_t IdReply = 13;
  // Read Memory of whole blocks, as many as StepBudgetMs allows.
  static constexpr int8_t ReadBlocks = 14;
  static constexpr int8_t GoCommand = 15;
  static constexpr int8_t GoCommandAck = 16;
  static constexpr int8_t GoAddress = 17;
  static constexpr int8_t GoAddressAck = 18;
  static constexpr int8_t NextProcessor = 19;
  static constexpr int8_t FinalEscape = 20;
  static constexpr int8_t FinalEscapeReply = 21;
  static constexpr int8_t FinalConnect = 22;
  static constexpr int8_t FinalConnectReply = 23;
  static constexpr int8_t FinalGoCommand = 24;
  static constexpr int8_t FinalGoCommandAck = 25;
  static constexpr int8_t FinalGoAddress = 26;
  static constexpr int8_t FinalGoAddressAck = 27;

  // A read waits this long for an answer (plus the wire time of a block on a
  // slow line): a lost answer costs less than in the download.
  static constexpr uint32_t AnswerMs = 200;
  // A step of the reading ends after the block that passes this much time.
  // Each step costs the status hand-over and the worker's 1 ms pause, some
  // 1.5 ms: at 50 ms (two blocks at 115200 baud) that was 3% of a read.
  // A quarter of a second still shows progress four times a second, and a
  // stop is taken at the next block whatever the step's length.
  static constexpr int StepBudgetMs = 250;
  // Reads of one block that may disagree before it counts as unsettled.
  static constexpr int ReadsToAgree = 8;

  CmRead7310(TModel& model, PortSettings* settings, std::shared_ptr<CmK7310Job> job);

  void Open(CmConfig* config) override;
  void Step() override;
  void UpdateStatus() override;
  void Command(int code) override;
  int GetState() override { return State_; }
  CmRunStatus RunStatus() const;

 private:
  int8_t OpenedState() override { return Ready; }

  int8_t Perform(int8_t state);
  int8_t StartRun();
  int8_t FirstProcessorFrom(int p) const;  // 0 when none
  int8_t TakeGetReply();
  int8_t TakeVersionReply();
  int8_t TakeIdReply();
  int8_t NextBlockOrGo();
  int8_t ReadSomeBlocks();
  int8_t ReadOneBlock();
  // A block read whole: kept once two reads agree (a backup), or once it
  // equals the file or two reads agree on how it differs (verify).
  int8_t TakeBlock();
  int8_t Unsettled();
  int8_t AfterProcessor();
  // Read protection: the boot loader refuses Go as well, and the processor
  // stays in it until the device is powered off. The run goes on without Go.
  int8_t LeaveProtected();

  // What follows the link's shared states.
  int8_t ProcessorOpened() override;
  int8_t ConnectGaveUp() override;
  // Every processor: a run goes on to the next one, and says which did not answer.
  bool ConnectsAreCounted() const override { return true; }
  int8_t ProcessorStarted() override { return AfterProcessor(); }
  // The sixth failure in a row opens the session again and carries on where
  // it was: a restart would read everything again.
  int8_t TooManyFailures(CmNextFrame next) override;
  void RebootDone() override { RunCompleted = true; }
  int8_t ReopenedState(bool requested) override { return requested ? Start : Ready; }
  PortTimeouts AnswerTimeouts() const override { return ReadTimeouts(Settings->BaudRate, AnswerMs); }
  // Resync waits for the line to be quiet anyway: a short pause before it.
  int RetryPauseMs() const override { return 20; }
  // Its timing is its own: the pause after B O O T first.
  bool WakeUpReadsFirst() const override { return false; }

  // Verify: whether the file holds data in the block at offset, and the file's byte.
  bool FileHoldsBlock(int32_t offset, int32_t length) const;
  int FileByte(int32_t offset) const;  // -1 where the file has none
  void CompareBlock(int32_t offset, int32_t length);

  CmK7310Unit& Unit() { return Job->Units[Processor - 1]; }

  std::shared_ptr<CmK7310Job> Job;
  bool AnyAnswered = false;  // some processor opened a session: the run ends with the final reboot
  // The main processor is read-protected and stays in its boot loader: no
  // final reboot, which only its program answers.
  bool MainKept = false;
  // The last read of the block at SuspectOffset that is not taken yet, and
  // how many reads of it there were.
  std::vector<uint8_t> Suspect;
  int32_t SuspectOffset = -1;
  int ReadsOfBlock = 0;
  bool RunCompleted = false;
};
