// The Windows host loop on the message queue: calls posted from another
// thread run on the host thread in order, also when one of them runs a
// modal loop; timers fire once and a cancelled one never; the wait for the
// worker serves the calls without the message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Hostcall.h"
#include "tests/desksupport/Scripteddialogs.h"
#include "win/Winhostloop.h"

namespace {

// The message loop, until fn says stop.
template <typename Done>
void PumpUntil(Done done) {
  MSG msg;
  while (!done() && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

TEST(WinHostLoop, CallsFromAnotherThreadRunOnTheHostThreadInOrderAndWaitingOnesGoOnInAModalLoop) {
  TWinHostLoop loop;
  std::string ran;
  bool allOnHost = true;
  std::thread worker([&] {
    for (char c = 'a'; c <= 'e'; ++c)
      loop.Post([&, c] {
        allOnHost = allOnHost && loop.IsHostThread();
        ran += c;
        if (c == 'b') {
          // A message box or file dialog: its own loop serves the rest.
          MSG msg;
          while (ran.size() < 5 && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        }
      });
  });
  worker.join();
  PumpUntil([&] { return ran.size() == 5; });
  EXPECT_EQ(ran, "abcde");
  EXPECT_TRUE(allOnHost);
}

TEST(WinHostLoop, ManyCallsAtOnceAllRunAndTheQueueNeverFills) {
  TWinHostLoop loop;
  std::atomic<int> ran{0};
  constexpr int Calls = 12000;  // above the queue's 10,000 messages
  std::thread worker([&] {
    for (int i = 0; i < Calls; ++i) loop.Post([&] { ++ran; });
  });
  worker.join();
  PumpUntil([&] { return ran == Calls; });
  EXPECT_EQ(ran, Calls);
}

TEST(WinHostLoop, ATimerFiresOnceAndACancelledOneNever) {
  TWinHostLoop loop;
  std::string fired;
  const uint64_t cancelled = loop.StartTimer(10, [&] { fired += "x"; });
  loop.StartTimer(20, [&] {
    fired += "a";
    loop.StartTimer(0, [&] { fired += "b"; });  // a timer started by a timer
  });
  loop.CancelTimer(cancelled);
  loop.CancelTimer(cancelled);
  loop.CancelTimer(12345);
  PumpUntil([&] { return fired.size() >= 2; });
  // Another round of the loop: a repeating system timer would fire again.
  const uint64_t last = loop.StartTimer(60, [&] { fired += "."; });
  EXPECT_NE(last, 0u);
  PumpUntil([&] { return fired.size() >= 3; });
  EXPECT_EQ(fired, "ab.");
}

TEST(WinHostLoop, TheWaitForTheWorkerServesItsHandOversWithoutTheMessageLoop) {
  TWinHostLoop loop;
  THostCall call(loop);
  std::atomic<bool> ended{false};
  int handOvers = 0;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) call.RunAndWait([&] { ++handOvers; });
    ended = true;
  });
  // As the model waits for its thread to end.
  while (!ended) loop.ProcessPending(5);
  worker.join();
  EXPECT_EQ(handOvers, 3);
}

TEST(WinHostLoop, TheWaitLeavesOtherWindowsMessagesInTheQueue) {
  TWinHostLoop loop;
  HWND other = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  PostMessageA(other, WM_USER + 7, 0, 0);
  int ran = 0;
  loop.Post([&] { ++ran; });
  loop.ProcessPending(50);
  EXPECT_EQ(ran, 1);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, other, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << "user input waits for the message loop";
  DestroyWindow(other);
}

TEST(WinHostLoop, ACallOrTimerThatFailsIsShownAndTheLoopGoesOn) {
  TScriptedDialogs dialogs;
  SetDialogs(&dialogs);
  TWinHostLoop loop;
  std::string ran;
  loop.Post([] { throw std::runtime_error("Communication: Invalid Handle"); });
  loop.Post([&] { ran += "a"; });
  loop.StartTimer(10, [] { throw std::runtime_error("timer"); });
  loop.StartTimer(20, [&] { ran += "b"; });
  PumpUntil([&] { return ran.size() == 2; });
  SetDialogs(nullptr);
  EXPECT_EQ(ran, "ab");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Communication: Invalid Handle", "timer"}));
}

}  // namespace
