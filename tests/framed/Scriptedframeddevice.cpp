/*
 * Plays a framed device on the fake clock for the tests. Receive takes the host's bytes, cuts each
 * whole frame with a good check byte out of Pending, and hands it to Take, which answers by
 * command through Answer, Signature and Block. Answer applies the scripted fates, lost or delayed
 * by command and zero-based occurrence, and times each answer to arrive with its last byte. Table,
 * Cells, the lock state, BusyPolls and ListenRate are shared under Lock, which each public method
 * takes. LineSet must come before any frame, since ByteTime divides by HostBaud.
 */
#include "tests/framed/Scriptedframeddevice.h"

#include <algorithm>

#include "tests/framed/Frames.h"
#include "tests/framed/Operationtexts.h"

namespace {

constexpr uint8_t FrameStart = 0x02;
constexpr uint8_t FrameAddress = 0xD0;  // in every frame, both directions
constexpr size_t ValueField = 7;

// Reads four bytes little-endian starting at at; callers make sure the data is long enough.
uint32_t Le32(const std::vector<uint8_t>& data, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  return value;
}

void PutLe32(std::vector<uint8_t>& data, uint32_t value) {
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The data must hold the eight five-byte cycles below, each a little-endian address and a value
// byte, in this order, then a zero in byte 40; Take passes only 41-byte data here.
bool IsUnlockSignature(const std::vector<uint8_t>& data) {
  const std::pair<uint32_t, uint8_t> cycles[8] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                                  {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xAA},
                                                  {0x2AAA, 0x55}, {0x5555, 0xA0}};
  for (int i = 0; i < 8; ++i)
    if (Le32(data, 5 * i) != cycles[i].first || data[5 * i + 4] != cycles[i].second) return false;
  return data[40] == 0;
}

bool IsClosingSignature(const std::vector<uint8_t>& data) {
  return std::all_of(data.begin(), data.begin() + 40, [](uint8_t b) { return b == 0; }) && data[40] == 1;
}

}  // namespace

void TScriptedFramedDevice::LoseAnswer(uint8_t command, int occurrence) {
  std::lock_guard<std::mutex> lock(Lock);
  // Occurrence counts from zero for each command, as Answer reads it; a lost answer wins over any
  // delay set for the same one.
  Fates[{command, occurrence}].Lost = true;
}

void TScriptedFramedDevice::DelayAnswer(uint8_t command, int occurrence, std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(Lock);
  Fates[{command, occurrence}].Delay = delay;
}

void TScriptedFramedDevice::BusyAfterBlock(int occurrence, int polls) {
  std::lock_guard<std::mutex> lock(Lock);
  BusyAfter[occurrence] = polls;
}

void TScriptedFramedDevice::SetParameter(int number, const std::string& value) {
  std::lock_guard<std::mutex> lock(Lock);
  Table[number] = value;
}

void TScriptedFramedDevice::Unplug() {
  std::lock_guard<std::mutex> lock(Lock);
  Plugged = false;
}

bool TScriptedFramedDevice::Connected() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Plugged;
}

void TScriptedFramedDevice::LineSet(int32_t baudRate, char parity) {
  std::lock_guard<std::mutex> lock(Lock);
  HostBaud = baudRate;
  HostParity = parity;
  Rates.push_back(baudRate);
  // The first rate set becomes both the boot rate and the rate the device listens at; later calls
  // change only the host's rate, so frames sent after a host-side change without a SetRate are
  // dropped.
  if (FirstRate == 0) FirstRate = ListenRate = baudRate;
}

std::vector<TLineRecord> TScriptedFramedDevice::Records() const {
  std::lock_guard<std::mutex> lock(Lock);
  std::vector<TLineRecord> records = Log;
  // A stable sort by start time keeps each request ahead of its answer, because an answer is
  // logged after its request and arrives no earlier than the request's last byte.
  std::stable_sort(records.begin(), records.end(),
                   [](const TLineRecord& a, const TLineRecord& b) { return a.First < b.First; });
  return records;
}

std::vector<std::pair<uint8_t, std::vector<uint8_t>>> TScriptedFramedDevice::HeardRequests() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Heard;
}

std::map<uint32_t, uint8_t> TScriptedFramedDevice::Flash() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Cells;
}

std::map<int, std::string> TScriptedFramedDevice::Parameters() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Table;
}

std::vector<int32_t> TScriptedFramedDevice::RatesSet() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Rates;
}

bool TScriptedFramedDevice::Unlocked() const {
  std::lock_guard<std::mutex> lock(Lock);
  return IsUnlocked;
}

int TScriptedFramedDevice::Closings() const {
  std::lock_guard<std::mutex> lock(Lock);
  return ClosingCount;
}

TClock::Duration TScriptedFramedDevice::ByteTime() const {
  // Start bit, 8 data bits, the parity bit if any, stop bit.
  const int bits = HostParity == 'N' ? 10 : 11;
  // For example, 10 bits at 115200 baud give 1e10 / 115200 = 86805 ns per byte. HostBaud is read
  // without locking; Answer calls this while Receive holds Lock.
  return std::chrono::duration_cast<TClock::Duration>(std::chrono::nanoseconds(1'000'000'000LL * bits / HostBaud));
}

std::vector<TTimedByte> TScriptedFramedDevice::Receive(const uint8_t* bytes, size_t count, TClock::Time first,
                                                       TClock::Time last) {
  std::lock_guard<std::mutex> lock(Lock);
  // Answers holds only what this call's frames bring, so the caller gets each answer once.
  Answers.clear();
  Log.push_back({true, std::vector<uint8_t>(bytes, bytes + count), HostBaud, first, last});
  Pending.insert(Pending.end(), bytes, bytes + count);
  // Whole frames with a good check byte; anything else is skipped byte by byte.
  for (;;) {
    while (!Pending.empty() && Pending.front() != FrameStart) Pending.erase(Pending.begin());
    // A frame is start, length, address, command, data and check byte, length + 2 bytes in all,
    // with length - 3 data bytes; a parameter read's two bytes give length 5.
    if (Pending.size() < 2) break;
    const size_t length = Pending[1];
    // Below 3 there is no room for address and command, so the start byte is dropped and the
    // search goes on.
    if (length < 3) {
      Pending.erase(Pending.begin());
      continue;
    }
    if (Pending.size() < length + 2) break;
    uint8_t check = 0;
    // The check byte makes the XOR of the whole frame zero.
    for (size_t i = 0; i < length + 2; ++i) check ^= Pending[i];
    if (check != 0 || Pending[2] != FrameAddress) {
      Pending.erase(Pending.begin());
      continue;
    }
    const std::vector<uint8_t> data(Pending.begin() + 4, Pending.begin() + static_cast<long>(length) + 1);
    const uint8_t command = Pending[3];
    // The frame leaves Pending whether or not the device takes it, so a frame at the wrong rate is
    // never parsed again.
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<long>(length) + 2);
    // At another rate than the device listens at, the frame is garbage to it.
    if (HostBaud == ListenRate) Take(command, data, last);
  }
  return Answers;
}

void TScriptedFramedDevice::Answer(uint8_t request, uint8_t command, const std::vector<uint8_t>& data,
                                   TClock::Time at) {
  // Take has counted this request already, so the first one of a command is occurrence 0.
  const int occurrence = HeardCount[request] - 1;
  const auto fate = Fates.find({request, occurrence});
  if (fate != Fates.end() && fate->second.Lost) return;
  if (fate != Fates.end()) at += fate->second.Delay;
  // The answer reaches the host whole, when its last byte has arrived (as
  // a USB adapter hands it over).
  const std::vector<uint8_t> frame = MakeFrame(command, data);
  // For example, a 7-byte answer at 115200 baud arrives 7 × 86805 ns, about 0.61 ms, after at plus
  // any scripted delay.
  const TClock::Time arrived = at + ByteTime() * static_cast<int64_t>(frame.size());
  for (uint8_t b : frame) Answers.push_back({b, arrived});
  Log.push_back({false, frame, HostBaud, arrived, arrived});
}

uint8_t TScriptedFramedDevice::Status() const {
  // A locked device reports 0; an unlocked one reports Unlocked while busy polls remain, then
  // Ready.
  if (!IsUnlocked) return 0;
  return BusyPolls > 0 ? DeviceStatus::Unlocked : DeviceStatus::Ready;
}

void TScriptedFramedDevice::Take(uint8_t command, const std::vector<uint8_t>& data, TClock::Time at) {
  Heard.emplace_back(command, data);
  ++HeardCount[command];
  const size_t n = data.size();
  switch (command) {
    case Request::Connect:
      if (n == 0) Answer(command, 0x01, {0x51, 0x70, 0x01}, at);
      break;
    case Request::Revision:
      if (n == 0) Answer(command, 0xE1, {'T', 'R', 'X', ' ', 'B', 'L', ' ', '2', '.', '0'}, at);
      break;
    case Request::SetRate:
      if (n == 4) {
        Answer(command, 0xE3, {0}, at);  // still at the old rate
        // The rate changes after the answer is built, so that answer is timed at the host's
        // current rate and later frames must come at the new one.
        ListenRate = static_cast<int32_t>(Le32(data, 0));
      }
      break;
    case Request::Signature:
      if (n == 41) Signature(data, at);
      break;
    case Request::Block:
      Block(data, at);
      break;
    case Request::Poll:
      if (n == 0) {
        std::vector<uint8_t> answer = {Status()};
        PutLe32(answer, BytesWritten);
        // Status is read before the decrement: with two busy polls set, two polls report busy and
        // the third reports ready.
        if (BusyPolls > 0) --BusyPolls;
        Answer(command, 0xEB, answer, at);
      }
      break;
    case Request::ParameterRead:
      if (n == 2) {
        // operator[] inserts an empty value for a number the table lacks, so an unknown number
        // reads as empty and then appears in Parameters.
        const std::string value = Table[data[0] | (data[1] << 8)];
        std::vector<uint8_t> answer = {data[0], data[1]};
        // The value is cut or zero-padded to seven bytes.
        for (size_t i = 0; i < ValueField; ++i) answer.push_back(i < value.size() ? static_cast<uint8_t>(value[i]) : 0);
        Answer(command, 0xD3, answer, at);
      }
      break;
    case Request::ParameterWrite:
      if (n == 2 + ValueField) {
        std::string value;
        // The value ends at the first zero byte, or after seven characters when none comes.
        for (size_t i = 2; i < n && data[i] != 0; ++i) value += static_cast<char>(data[i]);
        Table[data[0] | (data[1] << 8)] = value;
        Answer(command, 0xD1, {data[0], data[1], 0}, at);
      }
      break;
    default:
      break;
  }
}

void TScriptedFramedDevice::Signature(const std::vector<uint8_t>& data, TClock::Time at) {
  uint8_t result = 0;
  if (IsUnlockSignature(data)) {
    Cells.clear();  // a taken unlock signature erases the flash
    IsUnlocked = true;
    BusyPolls = 0;
  } else if (IsClosingSignature(data)) {
    if (!IsUnlocked) {
      result = 2;
    } else if (BusyPolls > 0) {
      result = 3;
    } else {
      ++ClosingCount;
      IsUnlocked = false;
    }
  } else {
    result = 1;
  }
  Answer(Request::Signature, 0xE5, {result}, at);
  // Every closing signature except one refused as busy sends the device back to its first rate,
  // including one refused as not unlocked; the answer is built before the change.
  if (IsClosingSignature(data) && result != 3) ListenRate = FirstRate;  // locked: back to the boot rate
}

void TScriptedFramedDevice::Block(const std::vector<uint8_t>& data, TClock::Time at) {
  const size_t n = data.size();
  const uint32_t address = n >= 4 ? Le32(data, 0) : 0;
  uint8_t result = 0;
  // The data is a four-byte address plus 1 to 64 bytes; the checks run in this order, so an
  // oversized block reports 3 even on a locked device.
  if (n < 5 || n > 68)
    result = 3;
  else if (!IsUnlocked)
    result = 1;
  else if (address < TrxFlashStart || address + (n - 4) > TrxFlashEnd)
    result = 2;
  else if (BusyPolls > 0)
    result = 4;
  if (result == 0) {
    for (size_t i = 4; i < n; ++i) Cells[address + static_cast<uint32_t>(i - 4)] = data[i];
    BytesWritten += static_cast<uint32_t>(n - 4);
    // Only written blocks are counted, from zero, matching BusyAfterBlock's occurrence; busy polls
    // set here already show in this block's status byte.
    const auto busy = BusyAfter.find(BlocksWritten++);
    if (busy != BusyAfter.end()) BusyPolls = busy->second;
  }
  std::vector<uint8_t> answer = {result, Status()};
  PutLe32(answer, address);
  Answer(Request::Block, 0xE9, answer, at);
}
