/*
 * Implements the scripted port's calls on its device and a fake clock: Write hands the bytes to
 * the device and files each answer byte into Input by arrival time, Read takes the bytes whose
 * time has come and moves the clock on to the next byte or to its deadline, and a second quiet
 * poll lets time jump to the earliest alarm. Every call fails while the device is unplugged. The
 * factory gives new channels such ports and keeps the test's waits on that clock while it lives.
 */
#include "tests/support/Scriptedport.h"

#include <algorithm>
#include <optional>

#include "comm/Linesettings.h"
#include "comm/Portfactory.h"

bool TScriptedPort::Open(const std::string&) {
  Device.OpenAttempted();
  LastOpenFailure = PortOpenFailure{};
  if (!Device.Connected()) {
    LastOpenFailure.Fault = PortOpenFault::NoDevice;
    return false;
  }
  Opened = true;
  // Opening again drops whatever was queued before, so a reopened port starts on a quiet line.
  Input.clear();
  QuietPoll = false;
  NoteOpened();
  return true;
}

PortSettingsResult TScriptedPort::Configure(const std::string& settingsText, char) {
  if (!Opened || !Device.Connected()) return PortSettingsResult::CouldNotGet;
  LineSettings line;
  if (!ParseLineSettings(settingsText, line)) return PortSettingsResult::Invalid;
  NoteLine(line.BaudRate, line.Parity);
  Device.LineSet(line.BaudRate, line.Parity);
  return PortSettingsResult::Applied;
}

void TScriptedPort::WaitWhileQuiet() {
  const Time now = FakeTime.Now();
  if (!Input.empty() && Input.front().At <= now) return;
  // Without an alarm nothing is timed: no reply is awaited, and the clock
  // stays until another thread acts (a timer started, a command).
  std::optional<Time> next = FakeTime.NextAlarm();
  if (!next) return;
  // A byte due before the alarm stops the clock there, so it is taken before the timer fires: a
  // byte at 40 ms and an alarm at 100 ms move the clock to 40 ms.
  if (!Input.empty() && Input.front().At < *next) next = Input.front().At;
  FakeTime.AdvanceTo(*next);
}

bool TScriptedPort::Read(uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (!Opened || !Device.Connected()) return false;
  const bool poll = ReadsAtOnce();
  if (poll && QuietPoll) WaitWhileQuiet();
  const Time deadline = ReadDeadline(count);
  while (got < count) {
    if (!Input.empty() && Input.front().At <= FakeTime.Now()) {
      buffer[got++] = Input.front().Byte;
      Input.pop_front();
      NoteReceived(1);
      continue;
    }
    // Nothing has arrived yet: wait for the next byte if it comes in time,
    // else until the time-out.
    if (!Input.empty() && Input.front().At <= deadline) {
      FakeTime.AdvanceTo(Input.front().At);
      continue;
    }
    FakeTime.AdvanceTo(deadline);
    break;
  }
  // Only a poll that got nothing arms the next quiet wait; a blocking read, or any byte taken,
  // clears it.
  QuietPoll = poll && got == 0;
  return true;
}

bool TScriptedPort::Write(const uint8_t* data, size_t count, size_t& written) {
  written = 0;
  if (!Opened || !Device.Connected()) return false;
  NoteWritten(FakeTime.Now(), count);
  QuietPoll = false;
  written = count;
  const Time last = SentUntil();
  // Three bytes written end at last, so the first left two bytes' wire time earlier.
  const Time first = count > 0 ? last - LineWireTime(count - 1) : last;
  // An answer the device delayed may arrive after one it gave later.
  for (const TTimedByte& answer : Device.Receive(data, count, first, last)) {
    // upper_bound puts an answer after every byte of the same time, so equal times keep the order
    // they were added in.
    const auto after = std::upper_bound(Input.begin(), Input.end(), answer.At,
                                        [](Time at, const TTimedByte& b) { return at < b.At; });
    Input.insert(after, answer);
  }
  return true;
}

bool TScriptedPort::DiscardInput() {
  if (!Opened || !Device.Connected()) return false;
  const Time now = FakeTime.Now();
  while (!Input.empty() && Input.front().At <= now) Input.pop_front();
  return true;
}

TScriptedPortFactory::TScriptedPortFactory(TFakeClock& clock, TScriptedLine& device) : Waits(clock) {
  SetPortFactory([&clock, &device] { return std::make_unique<TScriptedPort>(clock, device); });
}

TScriptedPortFactory::~TScriptedPortFactory() { SetPortFactory({}); }
