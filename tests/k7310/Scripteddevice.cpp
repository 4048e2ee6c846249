#include "tests/k7310/Scripteddevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

namespace {
constexpr uint8_t Ack = 0x79;
constexpr uint8_t Nack = 0x1F;
constexpr uint8_t Connect = 0x7F;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t EscapeReply = 0x1A;
constexpr uint8_t AsleepReply = 0x16;
constexpr uint8_t FirstRouteByte = 0x11;  // display, load-cell communication, Ethernet
constexpr uint8_t LastRouteByte = 0x13;
constexpr uint8_t EraseCode = 0x43;
constexpr uint8_t WriteCode = 0x31;
constexpr uint8_t ReadCode = 0x11;
constexpr uint8_t GetCode = 0x00;
constexpr uint8_t GetVersionCode = 0x01;
constexpr uint8_t GetIdCode = 0x02;
constexpr uint8_t GoCode = 0x21;
constexpr uint32_t FlashBase = 0x08000000u;
constexpr size_t PageSize = 2048;
constexpr uint32_t MainSize = 0x80000;
constexpr uint32_t OtherSize = 0x10000;  // a processor behind the main processor
constexpr auto CommandTimeout = std::chrono::milliseconds(500);  // a command whose bytes stop coming is dropped
}  // namespace

void PrintTo(const TTraceChunk& chunk, std::ostream* out) {
  *out << (chunk.FromHost ? "host" : "device");
  char hex[4];
  for (uint8_t b : chunk.Bytes) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    *out << hex;
  }
}

void TScriptedDevice::Change(TReply kind, int occurrence, TChange change, bool taken) {
  std::lock_guard<std::mutex> lock(Lock);
  Changes[{kind, occurrence}] = {std::move(change), taken};
}

void TScriptedDevice::Delay(TReply kind, int occurrence, int ms) {
  std::lock_guard<std::mutex> lock(Lock);
  Delays[{kind, occurrence}] = ms;
}

void TScriptedDevice::Start() {
  std::lock_guard<std::mutex> lock(Lock);
  Running = true;
  if (RoutedAtStart != 0) {
    Route = RoutedAtStart;
    InSession = true;
  }
}

void TScriptedDevice::Stop() {
  std::lock_guard<std::mutex> lock(Lock);
  Running = false;
  Stage = TStage::Code;
}

void TScriptedDevice::Unplug() {
  std::lock_guard<std::mutex> lock(Lock);
  Plugged = false;
}

void TScriptedDevice::Plug() {
  std::lock_guard<std::mutex> lock(Lock);
  Plugged = true;
}

bool TScriptedDevice::Connected() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Plugged;
}

void TScriptedDevice::OpenAttempted() {
  std::lock_guard<std::mutex> lock(Lock);
  ++Opens;
}

int TScriptedDevice::OpenAttempts() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Opens;
}

std::vector<TTraceChunk> TScriptedDevice::Trace() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Chunks;
}

std::vector<uint8_t> TScriptedDevice::Memory(uint32_t offset, size_t length) const {
  std::lock_guard<std::mutex> lock(Lock);
  return {Flash.begin() + offset, Flash.begin() + offset + static_cast<long>(length)};
}

int TScriptedDevice::MainWrites() const {
  std::lock_guard<std::mutex> lock(Lock);
  return MainWriteCount;
}

int TScriptedDevice::WritesAt(int p) const {
  std::lock_guard<std::mutex> lock(Lock);
  return WriteCounts[p - 1];
}

int TScriptedDevice::FallBacks() const {
  std::lock_guard<std::mutex> lock(Lock);
  return FallBackCount;
}

int TScriptedDevice::Count(TReply kind) const {
  std::lock_guard<std::mutex> lock(Lock);
  auto found = Counts.find(kind);
  return found == Counts.end() ? 0 : found->second;
}

// Called with Lock held.
void TScriptedDevice::Record(bool fromHost, const uint8_t* bytes, size_t count) {
  if (count == 0) return;  // silence is no chunk: the bytes around it join
  if (Chunks.empty() || Chunks.back().FromHost != fromHost) Chunks.push_back({fromHost, {}});
  Chunks.back().Bytes.insert(Chunks.back().Bytes.end(), bytes, bytes + count);
}

std::vector<TTimedByte> TScriptedDevice::Receive(const uint8_t* bytes, size_t count, TClock::Time first,
                                                 TClock::Time last) {
  std::lock_guard<std::mutex> lock(Lock);
  Answer.clear();
  if (!Running) return Answer;
  for (size_t i = 0; i < count; ++i) {
    Now = count > 1 ? first + (last - first) * static_cast<int64_t>(i) / static_cast<int64_t>(count - 1) : last;
    Record(true, bytes + i, 1);
    Take(bytes[i]);
  }
  return std::move(Answer);
}

void TScriptedDevice::Take(uint8_t byte) {
  // A command whose next byte came too late was dropped; the byte starts anew.
  if (Stage != TStage::Code && Now - LastByte > CommandTimeout) Stage = TStage::Code;
  // (Silence counts from the first byte on: a route held at the start.)
  if (FallBackAfterMs > 0 && Route != 0 && LastByte != TClock::Time{} &&
      Now - std::max(LastByte, LastAnswer) >= std::chrono::milliseconds(FallBackAfterMs)) {
    // The line is the main processor's program's again.
    Route = 0;
    InSession = false;
    Stage = TStage::Code;
    ++FallBackCount;
  }
  LastByte = Now;
  if (Asleep) {
    Wake[0] = Wake[1];
    Wake[1] = Wake[2];
    Wake[2] = Wake[3];
    Wake[3] = byte;
    if (Wake[0] == 'B' && Wake[1] == 'O' && Wake[2] == 'O' && Wake[3] == 'T') Asleep = false;
    if (byte == Connect) Reply(TReply::Connect, {AsleepReply});
    return;
  }
  if (Stage == TStage::Code) {
    TakeCode(byte);
    return;
  }
  if (Stage == TStage::Complement) {
    Stage = TStage::Code;
    if (byte != static_cast<uint8_t>(~Code)) {
      Refuse();
      return;
    }
    switch (Code) {
      case EraseCode:
        if (Reply(TReply::EraseCommand, {Ack})) Expect(TStage::EraseCount, 1);
        break;
      case WriteCode:
        if (Reply(TReply::WriteCommand, {Ack})) Expect(TStage::WriteAddress, 5);
        break;
      case ReadCode:
        if (Reply(TReply::ReadCommand, {Ack})) Expect(TStage::ReadAddress, 5);
        break;
      case GoCode:
        if (Reply(TReply::GoCommand, {Ack})) Expect(TStage::GoAddress, 5);
        break;
      // Get, Get Version, Get ID: the acknowledge, the answer, the acknowledge.
      case GetCode:
        Reply(TReply::Identify, {Ack, 0x07, 0x22, 0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, Ack});
        break;
      case GetVersionCode:
        Reply(TReply::Identify, {Ack, 0x22, 0x00, 0x00, Ack});
        break;
      case GetIdCode:
        Reply(TReply::Identify, {Ack, 0x01, 0x04, 0x14, Ack});
        break;
      default:
        Refuse();
        break;
    }
    return;
  }
  Frame.push_back(byte);
  if (Frame.size() == Needed) FrameDone();
}

void TScriptedDevice::TakeCode(uint8_t code) {
  if (code == Connect) {
    // Only a connect the host was answered normally opens a session.
    if (Reply(TReply::Connect, {InSession ? Nack : Ack})) InSession = true;
    return;
  }
  // ESC is for the main processor's program; a boot loader in session takes
  // it as a command code, as any other byte.
  if (code == Escape && !InSession) {
    Reply(TReply::Escape, {EscapeReply});
    return;
  }
  if (!InSession && code >= FirstRouteByte && code <= LastRouteByte) {
    if (Reply(TReply::Route, {code})) {
      if (RoutesThatFallBack > 0)
        --RoutesThatFallBack;
      else
        Route = code - FirstRouteByte + 1;
    }
    return;
  }
  if (!InSession && code == 'B') {
    Expect(TStage::BootRest, 3);
    return;
  }
  Code = code;
  Stage = TStage::Complement;
}

void TScriptedDevice::Expect(TStage stage, size_t count) {
  Stage = stage;
  Frame.clear();
  Needed = count;
}

uint32_t TScriptedDevice::FrameAddress() const {
  return (uint32_t{Frame[0]} << 24 | uint32_t{Frame[1]} << 16 | uint32_t{Frame[2]} << 8 | Frame[3]) - FlashBase;
}

bool TScriptedDevice::AddressValid() const {
  const uint8_t check = Frame[0] ^ Frame[1] ^ Frame[2] ^ Frame[3];
  return check == Frame[4] && FrameAddress() < (Route == 0 ? MainSize : OtherSize);
}

void TScriptedDevice::Refuse() { Reply(TReply::Refusal, {Nack}); }

void TScriptedDevice::FrameDone() {
  const TStage stage = Stage;
  Stage = TStage::Code;
  switch (stage) {
    case TStage::BootRest:
      if (Frame[0] != 'O' || Frame[1] != 'O' || Frame[2] != 'T') Refuse();
      break;
    case TStage::EraseCount:
      // The count, then count + 1 pages and the checksum; 0xFF (a global
      // erase) then only its confirmation.
      Needed = Frame[0] == 0xFF ? 2u : Frame[0] + 3u;
      Stage = TStage::ErasePages;
      break;
    case TStage::ErasePages: {
      uint8_t check = 0;
      for (size_t i = 0; i + 1 < Frame.size(); ++i) check ^= Frame[i];
      // A global erase is never what a run asks for: this device refuses it.
      if (Frame[0] == 0xFF || check != Frame.back()) {
        Refuse();
        break;
      }
      if (Route == 0) ++MainWriteCount;
      ++WriteCounts[Route];
      for (size_t p = 1; p + 1 < Frame.size(); ++p)
        for (size_t i = 0; i < PageSize; ++i) Flash[(Frame[p] * PageSize + i) % Flash.size()] = 0xFF;
      Reply(TReply::ErasePage, {Ack});
      break;
    }
    case TStage::WriteAddress:
      if (!AddressValid()) {
        Refuse();
        break;
      }
      At = FrameAddress();
      if (Reply(TReply::WriteAddress, {Ack})) Expect(TStage::WriteLength, 1);
      break;
    case TStage::WriteLength:
      // The data bytes and the checksum follow the length byte.
      Needed = Frame[0] + 1u + 1u + 1u;
      Stage = TStage::WriteData;
      break;
    case TStage::WriteData: {
      uint8_t check = 0;
      for (size_t i = 0; i + 1 < Frame.size(); ++i) check ^= Frame[i];
      if (check != Frame.back()) {
        Refuse();
        break;
      }
      if (Route == 0) ++MainWriteCount;
      ++WriteCounts[Route];
      for (size_t i = 1; i + 1 < Frame.size(); ++i) Flash[(At + i - 1) % Flash.size()] = Frame[i];
      Reply(TReply::WriteData, {Ack});
      break;
    }
    case TStage::ReadAddress:
      if (!AddressValid()) {
        Refuse();
        break;
      }
      At = FrameAddress();
      if (Reply(TReply::ReadAddress, {Ack})) Expect(TStage::ReadLength, 2);
      break;
    case TStage::ReadLength: {
      if (static_cast<uint8_t>(Frame[0] ^ Frame[1]) != 0xFF) {
        Refuse();
        break;
      }
      const size_t n = Frame[0] + 1u;
      if (!Reply(TReply::ReadLength, {Ack})) break;
      std::vector<uint8_t> data(n);
      for (size_t i = 0; i < n; ++i) data[i] = Flash[(At + i) % Flash.size()];
      Reply(TReply::ReadData, data);
      break;
    }
    case TStage::GoAddress:
      if (!AddressValid()) {
        Refuse();
        break;
      }
      if (Reply(TReply::GoAddress, {Ack})) {
        InSession = false;
        Route = 0;  // the line goes back to the main processor
      }
      break;
    default:
      break;
  }
}

bool TScriptedDevice::Reply(TReply kind, std::vector<uint8_t> normal) {
  std::vector<uint8_t> bytes = normal;
  const int occurrence = Counts[kind]++;
  auto found = Changes.find({kind, occurrence});
  bool taken = false;
  if (found != Changes.end()) {
    bytes = found->second.first(normal);
    taken = found->second.second;
  }
  auto delayed = Delays.find({kind, occurrence});
  const TClock::Time start = Now + std::chrono::milliseconds(delayed == Delays.end() ? 0 : delayed->second);
  if (PaceBaud > 0 && kind == TReply::ReadData) {
    // Each byte leaves one 11-bit byte time after the one before it.
    const auto byteTime = std::chrono::microseconds(11'000'000 / PaceBaud);
    TClock::Time at = start;
    for (uint8_t b : bytes) {
      at += byteTime;
      Answer.push_back({b, at});
      LastAnswer = at;
    }
    Record(false, bytes.data(), bytes.size());
  } else {
    Send(bytes, start);
  }
  return bytes == normal || taken;
}

void TScriptedDevice::Send(const std::vector<uint8_t>& bytes, TClock::Time at) {
  for (uint8_t b : bytes) Answer.push_back({b, at});
  if (!bytes.empty()) LastAnswer = at;
  Record(false, bytes.data(), bytes.size());
}
