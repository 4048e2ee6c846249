#include "tests/support/Eventloop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

TEventLoop& TestHostLoop() {
  static TEventLoop loop;
  return loop;
}

namespace {
std::vector<const std::function<void()>*>& ExtraPumps() {
  static std::vector<const std::function<void()>*> pumps;
  return pumps;
}

using Clock = std::chrono::steady_clock;

void ServeOnce() {
  TestHostLoop().ProcessPending(0);
  // A copy: a pump may end a host, and with it its pump.
  const std::vector<const std::function<void()>*> pumps = ExtraPumps();
  for (const std::function<void()>* serve : pumps)
    if (std::find(ExtraPumps().begin(), ExtraPumps().end(), serve) != ExtraPumps().end()) (*serve)();
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

TExtraPump::TExtraPump(std::function<void()> serve) : Serve(std::move(serve)) { ExtraPumps().push_back(&Serve); }

TExtraPump::~TExtraPump() { std::erase(ExtraPumps(), &Serve); }

bool RunUntil(const std::function<bool()>& pred, int timeoutMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (Clock::now() > end) return pred();
    ServeOnce();
  }
  return true;
}

void RunFor(int ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) ServeOnce();
}
