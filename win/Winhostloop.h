// The host loop of the Windows desktop app on the host thread's message
// queue: a posted call is a message to a hidden message-only window, a
// one-shot timer is SetTimer on that window, and the model's wait for its
// thread serves that window's messages alone (no input, no painting), so
// the worker's hand-overs go on while the host thread waits for it.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "core/Hostloop.h"

class TWinHostLoop : public THostLoop {
 public:
  // On the host thread: the queue and the window are that thread's.
  TWinHostLoop();
  ~TWinHostLoop() override;
  TWinHostLoop(const TWinHostLoop&) = delete;
  TWinHostLoop& operator=(const TWinHostLoop&) = delete;

  void Post(std::function<void()> fn) override;
  uint64_t StartTimer(int milliseconds, std::function<void()> fn) override;
  void CancelTimer(uint64_t id) override;
  void ProcessPending(int milliseconds) override;
  bool IsHostThread() const override { return GetCurrentThreadId() == HostThread; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // One posted call, the oldest; another message is posted first when more
  // wait, so a modal loop inside the call serves the rest in order.
  void RunOnePosted();
  void RunTimer(uint64_t id);
  // A call left in the queue without its message.
  void RunStrayCalls();
  // Serves the messages of the hidden window now in the queue; whether any.
  bool ServeWaiting();

  DWORD HostThread;
  HWND Window = nullptr;
  std::mutex Lock;
  std::deque<std::function<void()>> Posted;
  // At most one message for the posted calls is in the queue at a time: a
  // burst of calls never fills the queue (10,000 messages).
  bool MessageQueued = false;
  std::map<uint64_t, std::function<void()>> Timers;  // host thread only
  uint64_t LastTimerId = 0;
};

// The app's one loop, made on the host thread by the first call and kept
// for the life of the process (channels and their timers may still use it
// while static objects go).
TWinHostLoop& AppHostLoop();
