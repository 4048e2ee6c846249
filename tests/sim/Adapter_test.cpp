// The USB adapter's receive buffer of the simulators, on given times: when
// the device's bytes reach the host for a latency timer and packet size.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "sim/Simadapter.h"

namespace {

using Clock = SimAdapter::Clock;
using std::chrono::milliseconds;

struct Arrival {
  int AtMs;
  size_t Count;
};
struct Delivery {
  int AtMs;
  size_t Count;
  bool operator==(const Delivery&) const = default;
};

void PrintTo(const Delivery& d, std::ostream* os) { *os << d.Count << " at " << d.AtMs << " ms"; }

// Runs the adapter from 0 to 200 ms in steps of 1 ms, the arrivals at
// their times, and lists what reached the host when.
std::vector<Delivery> Deliveries(int latencyMs, const std::vector<Arrival>& arrivals) {
  const Clock::time_point start{};
  SimAdapter adapter;
  adapter.Start(milliseconds(latencyMs), start);
  std::vector<Delivery> out;
  auto note = [&out](int ms, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) out.push_back({ms, bytes.size()});
  };
  for (int ms = 0; ms <= 200; ++ms) {
    const Clock::time_point now = start + milliseconds(ms);
    note(ms, adapter.Due(now));
    for (const Arrival& a : arrivals) {
      if (a.AtMs != ms) continue;
      const std::vector<uint8_t> bytes(a.Count, 0x55);
      note(ms, adapter.Receive(bytes.data(), bytes.size(), now));
    }
  }
  return out;
}

TEST(SimAdapter, BytesReachTheHostWhenAPacketIsFullOrTheTimerRunsOut) {
  struct Case {
    const char* Name;
    int LatencyMs;
    std::vector<Arrival> Arrivals;
    std::vector<Delivery> Expected;
  };
  const Case cases[] = {
      {"no latency: at once", 0, {{5, 1}, {7, 300}}, {{5, 1}, {7, 300}}},
      // The timer counts from the last packet, not from the byte: an answer
      // waits for the rest of the period it arrived in.
      {"one byte waits for the timer", 16, {{5, 1}}, {{16, 1}}},
      {"bytes of one period go together", 16, {{3, 1}, {10, 4}}, {{16, 5}}},
      {"a byte right after an expiry waits a whole period", 16, {{16, 1}}, {{32, 1}}},
      // Expiries with nothing waiting send status packets alone: the timer
      // keeps its phase through a silence.
      {"the phase holds through a silence", 16, {{50, 1}}, {{64, 1}}},
      {"one millisecond", 1, {{5, 1}, {9, 2}}, {{6, 1}, {10, 2}}},
      // A full packet leaves at once and restarts the timer for the rest.
      {"a long answer: full packets at once, the rest on the timer", 16, {{5, 130}}, {{5, 124}, {21, 6}}},
      {"a packet filled by two arrivals", 16, {{2, 40}, {4, 22}}, {{4, 62}}},
      {"62 bytes exactly leave nothing behind", 16, {{2, 62}, {30, 1}}, {{2, 62}, {34, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Deliveries(c.LatencyMs, c.Arrivals), c.Expected);
  }
}

TEST(SimAdapter, NextDueSaysWhenWhatWaitsIsReleasedAndALateCallStillGetsIt) {
  const Clock::time_point start{};
  SimAdapter adapter;
  adapter.Start(milliseconds(16), start);
  EXPECT_EQ(adapter.NextDue(), Clock::time_point::max());
  const uint8_t byte = 0x79;
  EXPECT_TRUE(adapter.Receive(&byte, 1, start + milliseconds(5)).empty());
  EXPECT_EQ(adapter.NextDue(), start + milliseconds(16));
  EXPECT_EQ(adapter.Waiting(), 1u);
  // Asked late: what waits goes, and the timer keeps its phase.
  EXPECT_EQ(adapter.Due(start + milliseconds(40)), std::vector<uint8_t>{0x79});
  EXPECT_TRUE(adapter.Receive(&byte, 1, start + milliseconds(41)).empty());
  EXPECT_EQ(adapter.NextDue(), start + milliseconds(48));
  adapter.Clear();
  EXPECT_EQ(adapter.NextDue(), Clock::time_point::max());
}

}  // namespace
