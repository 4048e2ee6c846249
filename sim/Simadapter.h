// The receive side of a USB serial adapter at the host's end of the line, as
// an FTDI chip has it: the bytes the device sends wait in the adapter and go
// to the host in USB packets. A packet leaves when it is full, or when the
// adapter's latency timer runs out. The timer counts from the last packet
// sent to the host and is restarted by every packet (at each expiry the chip
// sends one, with status bytes alone when nothing waits), so a short answer
// waits for the rest of the current period: in a dialogue of short
// exchanges, each answer about a whole period. The host's bytes go out to
// the device at once; they are not held.
//
// Times are handed in, never read, so that the rules can be checked without
// a clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class SimAdapter {
 public:
  using Clock = std::chrono::steady_clock;

  // The data of one full-speed USB packet: 64 bytes less the 2 status bytes.
  static constexpr size_t kPacketBytes = 62;

  // A latency of 0 holds nothing. The timer starts at now.
  void Start(std::chrono::milliseconds latency, Clock::time_point now);
  bool Holds() const { return Latency.count() > 0; }

  // Bytes from the line arriving at now; returns what goes to the host now:
  // what the timer released since the last call, then every full packet.
  std::vector<uint8_t> Receive(const uint8_t* data, size_t count, Clock::time_point now);
  // What the timer releases by now (everything waiting, once it has run out).
  std::vector<uint8_t> Due(Clock::time_point now);
  // When what waits will be released; Clock::time_point::max() when nothing
  // waits.
  Clock::time_point NextDue() const;
  size_t Waiting() const { return Buffer.size(); }
  // Forgets what waits (the line closed).
  void Clear() { Buffer.clear(); }

 private:
  Clock::duration Latency{};
  Clock::time_point LastPacket{};
  std::vector<uint8_t> Buffer;
};
