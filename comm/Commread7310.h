// The K7310 channel that only looks: it identifies each processor's boot
// loader (Get, Get Version, Get ID), reads the flash into memory (a backup),
// or reads the parts a file holds and compares them with it (verify). It
// never erases or writes. Every processor it opened is started again with Go,
// and a run that reached the device ends with the final reboot, so that the
// device runs again as after a download. One state per Step, blocking reads
// as in the download channel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commbase.h"
#include "comm/K7310map.h"
#include "comm/Runstatus.h"

class HexFile;
struct TAwaitedReply;

enum class CmK7310Task : uint8_t { Identify, Read, Verify };

// Why a processor gave nothing: it did not answer its connect at all, or what
// came was no boot-loader answer (another rate or parity on the line).
enum class CmSilence : uint8_t { None, NoAnswer, WrongLine };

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

class CmRead7310 : public CmBase {
 public:
  static constexpr int8_t Ready = 1;
  static constexpr int8_t Start = 2;
  static constexpr int8_t Error = 3;  // the port is absent: waiting for it
  static constexpr int8_t Connect = 4;
  static constexpr int8_t ConnectReply = 5;
  static constexpr int8_t GetCommand = 6;
  static constexpr int8_t GetReply = 7;
  static constexpr int8_t VersionCommand = 8;
  static constexpr int8_t VersionReply = 9;
  static constexpr int8_t IdCommand = 10;
  static constexpr int8_t IdReply = 11;
  static constexpr int8_t ReadCommand = 12;
  static constexpr int8_t ReadCommandAck = 13;
  static constexpr int8_t ReadAddress = 14;
  static constexpr int8_t ReadAddressAck = 15;
  static constexpr int8_t ReadLength = 16;
  static constexpr int8_t ReadLengthAck = 17;
  static constexpr int8_t ReadData = 18;
  static constexpr int8_t GoCommand = 19;
  static constexpr int8_t GoCommandAck = 20;
  static constexpr int8_t GoAddress = 21;
  static constexpr int8_t GoAddressAck = 22;
  static constexpr int8_t NextProcessor = 23;
  static constexpr int8_t FinalEscape = 24;
  static constexpr int8_t FinalEscapeReply = 25;
  static constexpr int8_t FinalConnect = 26;
  static constexpr int8_t FinalConnectReply = 27;
  static constexpr int8_t FinalGoCommand = 28;
  static constexpr int8_t FinalGoCommandAck = 29;
  static constexpr int8_t FinalGoAddress = 30;
  static constexpr int8_t FinalGoAddressAck = 31;

  // Connect replies that may fail in a row before a processor counts as not
  // answering. The main processor's wake-up and a route echo are no failure.
  static constexpr int ConnectAttempts = 8;
  // Failed replies in a row (Read Memory refused with a NACK each time)
  // after which a processor counts as read-protected.
  static constexpr int RefusalsForProtection = 6;

  CmRead7310(TModel& model, PortSettings* settings, std::shared_ptr<CmK7310Job> job);

  void Open(CmConfig* config) override;
  void Step() override;
  void UpdateStatus() override;
  void Command(int code) override;
  int GetState() override { return State; }
  CmRunStatus RunStatus() const;

 private:
  void OpenLine();
  void WaitForPort();

  int8_t Perform(int8_t state);
  int8_t StartRun();
  int8_t FirstProcessorFrom(int p) const;  // 0 when none
  int8_t SendConnectByte();
  int8_t TakeConnectReply();
  int8_t ConnectFailed(bool gotBytes);
  int8_t Opened();
  int8_t TakeGetReply();
  int8_t TakeVersionReply();
  int8_t TakeIdReply();
  int8_t NextBlockOrGo();
  int8_t TakeReadCommandAck();
  int8_t TakeBlock();
  int8_t GoAcknowledged();
  int8_t AfterProcessor();
  int8_t TakeFinalEscapeReply();
  int8_t TakeFinalConnectReply();
  int8_t FinalGoAcknowledged();

  bool Acknowledged(const TAwaitedReply& reply, int* got = nullptr);
  bool ReadExactly(uint8_t* buffer, int32_t count, const char* countPrefix);
  int8_t Retry(int8_t commandState);
  void SendBytes(std::initializer_list<uint8_t> bytes);
  void SendCommandFrame(uint8_t code);
  void SendAddress(uint32_t address);
  void SendWakeUp();
  int ReadByte();
  void WaitForRouteRelease();
  void Pause(int ms);
  void LogLine(const std::string& text);
  void Advance(int8_t next);

  // Verify: whether the file holds data in the block at offset, and the file's byte.
  bool FileHoldsBlock(int32_t offset, int32_t length) const;
  int FileByte(int32_t offset) const;  // -1 where the file has none
  void CompareBlock(int32_t offset, int32_t length);

  CmK7310Unit& Unit() { return Job->Units[Processor - 1]; }

  std::shared_ptr<CmK7310Job> Job;
  std::atomic<int8_t> State{Ready};
  int8_t StepState = Ready;
  int8_t Processor = 0;  // 1..4, 0 none
  bool Routed = false;
  bool LineMayBeRouted = false;
  bool AnyAnswered = false;  // some processor opened a session: the run ends with the final reboot
  int32_t Offset = 0;
  int32_t CurLength = 0;
  int RetryCount = 0;
  int ConnectFailures = 0;
  bool ConnectGotBytes = false;  // bytes came during the failed connects
  int Refusals = 0;              // NACKs in a row to Read Memory
  // A block is taken as read once the next command's acknowledge comes as the
  // first byte: a noise byte before the block shifted it and leaves its last
  // bytes behind, which that acknowledge read then meets; the blocks are then
  // read again from the one before the last.
  int32_t Unconfirmed = -1;  // where to read again from; -1: no block just read
  int32_t LastBlock = -1;     // the offset of the last block read of this part
  void RollBack();
  // Verify: a block that differs from the file is read again; it counts
  // once two reads agree, so that a byte hurt on the line is no difference.
  std::vector<uint8_t> Suspect;
  int32_t SuspectOffset = -1;
  bool RunCompleted = false;
  CmRunHistory History;
  uint8_t RxBuffer[256] = {};
  uint8_t TxBuffer[8] = {};
};
