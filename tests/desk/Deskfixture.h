// The desktop logic on recording widget sides: the main window's logic with
// the views it makes, scripted dialogs, recording channels on a host loop
// whose clock is fake (the 100 ms restart passes at once), in a scratch
// folder of its own (LOG.TXT, CPSTORE.TXT, the INI file), with a
// pseudo-terminal mapped to COM200 so that the port probe finds a port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desk/Mainform.h"
#include "tests/desk/Recordingside.h"
#include "tests/desksupport/Recordingchannel.h"
#include "tests/desksupport/Scripteddialogs.h"
#include "tests/support/Eventloop.h"
#include "tests/support/Fakeclock.h"
#include "tests/support/Fakeclockloop.h"
#include "tests/support/Pty.h"
#include "tests/support/Tempdir.h"

class TFrSerSwDl;
class TFrStart;
class TFrToolTotalHex;

class DeskTest : public ::testing::Test {
 protected:
  DeskTest();
  void SetUp() override;
  void TearDown() override;

 public:  // for the table-driven cases' actions

  // Writes the INI text (with the COM200 mapping and PORT=200 unless it sets
  // them) and makes the main window's logic (FormCreate).
  void Start(const std::string& iniText = "");
  // FormDestroy.
  void Destroy();
  // Until a restart asked for has completed.
  bool WaitForRestart();
  // The logic's view of each kind; fails the test when another is shown.
  TFrStart& StartView();
  TFrSerSwDl& DownloadView();
  TFrToolTotalHex& ToolView();
  // The widget side of the view shown.
  TRecordingSide& View() { return *Side.View; }
  TRecordingMenus& Menus() { return Side.Menus; }
  TModel& Model() { return Form->ModelRef(); }
  // The user loads the file through Open (the dialog answers its name).
  void OpenFile(const std::string& name);
  // A person's next click: the fake time passes that a button's new caption
  // needs before a click on it counts (TFMain::CaptionSettleMs).
  void AMomentLater();

  std::string Path(const std::string& name) const { return Dir.File(name); }
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& text) const;

  TScriptedDialogs Dialogs;
  TChannelScript Script;
  TRecordingMainSide Side;
  TestPty Pty;
  TempDir Dir;
  TFakeClock Clock;
  TFakeClockLoop Loop;
  std::unique_ptr<TFMain> Form;

 private:
  std::string OldFolder;
  std::unique_ptr<TExtraPump> Pump;
};
