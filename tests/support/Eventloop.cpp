#include "tests/support/Eventloop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/Fakeclock.h"

TEventLoop& TestHostLoop() {
  static TEventLoop loop;
  return loop;
}

namespace {
std::vector<const std::function<void()>*>& ExtraPumps() {
  static std::vector<const std::function<void()>*> pumps;
  return pumps;
}

// The clocks the waits go by, the latest last.
std::vector<TFakeClock*>& WaitClocks() {
  static std::vector<TFakeClock*> clocks;
  return clocks;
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

bool RunUntilByClock(TFakeClock& clock, const std::function<bool()>& pred, int timeoutMs) {
  const TClock::Time end = clock.Now() + std::chrono::milliseconds(timeoutMs);
  TClock::Time last = clock.Now();
  const Clock::time_point started = Clock::now();
  Clock::time_point lastMove = started;
  int still = 0;
  while (!pred()) {
    const TClock::Time now = clock.Now();
    // The fake time is up; but a thread the test waits for may not have run
    // at all on a loaded machine while the clock moved on, so it gets some
    // real time as well.
    if (now > end && Clock::now() - started > TWaitsByClock::StillFor) return pred();
    if (now != last) {
      last = now;
      lastMove = Clock::now();
      still = 0;
    } else if (++still > TWaitsByClock::StillPasses && Clock::now() - lastMove > TWaitsByClock::StillFor) {
      return pred();
    }
    ServeOnce();
  }
  return true;
}

}  // namespace

TExtraPump::TExtraPump(std::function<void()> serve) : Serve(std::move(serve)) { ExtraPumps().push_back(&Serve); }

TExtraPump::~TExtraPump() { std::erase(ExtraPumps(), &Serve); }

TWaitsByClock::TWaitsByClock(TFakeClock& clock) : Watched(clock) { WaitClocks().push_back(&Watched); }

TWaitsByClock::~TWaitsByClock() {
  const auto found = std::find(WaitClocks().rbegin(), WaitClocks().rend(), &Watched);
  if (found != WaitClocks().rend()) WaitClocks().erase(std::next(found).base());
}

bool RunUntil(const std::function<bool()>& pred, int timeoutMs) {
  if (!WaitClocks().empty()) return RunUntilByClock(*WaitClocks().back(), pred, timeoutMs);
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
