#include "sim/Simadapter.h"

void SimAdapter::Start(std::chrono::milliseconds latency, Clock::time_point now) {
  Latency = latency;
  LastPacket = now;
  Buffer.clear();
}

std::vector<uint8_t> SimAdapter::Due(Clock::time_point now) {
  std::vector<uint8_t> out;
  if (!Holds() || now - LastPacket < Latency) return out;
  // The timer ran out (perhaps several times, with status packets alone):
  // it restarts at its last expiry, and what waits goes with that packet.
  LastPacket += ((now - LastPacket) / Latency) * Latency;
  out.swap(Buffer);
  return out;
}

std::vector<uint8_t> SimAdapter::Receive(const uint8_t* data, size_t count, Clock::time_point now) {
  if (!Holds()) return std::vector<uint8_t>(data, data + count);
  std::vector<uint8_t> out = Due(now);
  Buffer.insert(Buffer.end(), data, data + count);
  if (Buffer.size() >= kPacketBytes) {
    // Full packets leave at once and restart the timer; the rest waits.
    const size_t full = Buffer.size() / kPacketBytes * kPacketBytes;
    out.insert(out.end(), Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(full));
    Buffer.erase(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(full));
    LastPacket = now;
  }
  return out;
}

SimAdapter::Clock::time_point SimAdapter::NextDue() const {
  if (Buffer.empty()) return Clock::time_point::max();
  return LastPacket + Latency;
}
