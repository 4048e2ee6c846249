/*
 * Builds the test host on either the shared test loop or a fake-clock loop. Log text, run-end
 * lines and errors may come from any thread, so they are kept under LogLock and read back as
 * copies. With a fake loop, an extra pump serves that loop on every pass of RunUntil and RunFor.
 */
#include "tests/support/Testhost.h"

#include <fstream>
#include <map>

#include "comm/Commthrd.h"
#include "comm/Portmap.h"
#include "tests/support/Eventloop.h"
#include "tests/support/Fakeclockloop.h"

TTestHost::TTestHost(TFakeClockLoop* fakeLoop)
    : THost(fakeLoop ? static_cast<THostLoop&>(*fakeLoop) : TestHostLoop()),
      Session(*this),
      IniPath(Dir.File("QMScaleService.INI")) {
  Session.Steps.Configure = [this](TModel& model) { Config.Operation = model.SwDl.GetOperation(); };
  // Pumped as the tests pump, the fake clock's loop included.
  Session.Steps.Serve = [](const std::function<bool()>& ended) { RunUntil(ended, 30000); };
  if (!fakeLoop) return;
  // The pump is a member, so its destructor takes it off the pump list when the host goes, and the
  // fake loop is no longer served after that.
  Pump = std::make_unique<TExtraPump>([this, fakeLoop] {
    fakeLoop->ProcessPending(0);
    // A worker that polls moves the clock itself. Once its thread has ended
    // nothing does: the next timer (the 100 ms restart) is due at once.
    if (CommEnded) fakeLoop->AdvanceToNextTimer();
  });
}

TTestHost::~TTestHost() {
  Shutdown();
  // Clears the overrides MapPort set, so the next host starts without them.
  SetComOverrides({});
}

void TTestHost::LogWrite(const std::string& text) {
  std::lock_guard<std::mutex> lock(LogLock);
  // rfind at position 0 tests for the prefix: a line that starts with it goes to RunEndLines and
  // never into LogText.
  if (text.rfind(RunEndPrefix, 0) == 0)
    RunEndLines.push_back(text);
  else
    LogText += text;
}

void TTestHost::ShowError(const std::string& message) {
  std::lock_guard<std::mutex> lock(LogLock);
  ErrorList.push_back(message);
}

void TTestHost::WriteIni(const std::string& text) {
  std::ofstream(IniPath, std::ios::binary) << text;
}

void TTestHost::MapPort(int number, const std::string& path) {
  std::map<int, std::string> overrides = ComOverrides();
  // A second mapping of the same number replaces the earlier path; other numbers stay.
  overrides[number] = path;
  SetComOverrides(overrides);
}

void TTestHost::Start() {
  Session.Steps.Channels = Factory;
  Session.Start();
}

void TTestHost::Shutdown() { Session.End(); }

bool TTestHost::RestartAndWait(int timeoutMs) {
  const int before = UpdateCalls;
  CloseRequested = false;
  RestartPending = true;
  ModelPtr->StopCommunication();
  // Counting from the UpdateCalls before the stop, an earlier update cannot end the wait: it ends
  // only once RestartPending is false again and a view update has come since.
  return RunUntil([&] { return !RestartPending && UpdateCalls > before; }, timeoutMs);
}

std::string TTestHost::Log() const {
  std::lock_guard<std::mutex> lock(LogLock);
  return LogText;
}

std::vector<std::string> TTestHost::RunEnds() const {
  std::lock_guard<std::mutex> lock(LogLock);
  return RunEndLines;
}

std::vector<std::string> TTestHost::Errors() const {
  std::lock_guard<std::mutex> lock(LogLock);
  return ErrorList;
}

std::vector<std::string> TTestHost::ErrorHeads() const {
  std::vector<std::string> heads;
  // Without a newline, find gives npos and substr keeps the whole message.
  for (const std::string& error : Errors()) heads.push_back(error.substr(0, error.find('\n')));
  return heads;
}
