// What the view benchmarks run the desktop app with instead of a device and
// a user: a channel that never talks, and dialogs that answer nothing (a
// message box is a fault of the benchmark, printed under its name).
#pragma once

#include <cstdio>
#include <string>

#include "comm/Commbase.h"
#include "desk/Dialogs.h"

class TQuietChannel : public CmBase {
 public:
  // medium: the connection the status names ("None", "Serial"); state: what
  // GetState gives (0 closed, 1 open and ready).
  TQuietChannel(TModel& model, PortSettings* settings, const char* medium, int state)
      : CmBase(model, settings), QuietState(state) {
    Status().Medium = medium;
  }
  void Open(CmConfig* config) override { Config = config; }
  void Step() override {}
  void UpdateStatus() override {}
  int GetState() override { return QuietState; }

 private:
  int QuietState;
};

class TNoDialogs : public TDialogs {
 public:
  explicit TNoDialogs(const char* bench) : Bench(bench) {}
  TMsgButton MessageBox(const std::string& text, const std::string&, TMsgIcon, int buttons,
                        TMsgButton = mbNone, TBoxCloser* = nullptr) override {
    std::fprintf(stderr, "%s: unexpected message \"%s\"\n", Bench, text.c_str());
    return buttons & mbYes ? mbYes : mbOK;
  }
  bool OpenFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool SaveFile(const TFileDialogRequest&, std::string&) override { return false; }
  void Beep() override {}

 private:
  const char* Bench;
};
