// The Win32 main window in process, on the desktop logic: each test in a
// scratch folder of its own (the current directory, for LOG.TXT and
// CPSTORE.TXT, and the INI file through QMSS_INI), with scripted dialogs
// and recording channels. The port probe finds the COM name that the
// test runner (tests/windows/compair) links to a plain file.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/desksupport/Recordingchannel.h"
#include "tests/desksupport/Scripteddialogs.h"
#include "tests/support/Eventloop.h"
#include "tests/support/Tempdir.h"
#include "tests/windows/gui/Winwidgets.h"
#include "win/Mainform.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the INI text (with PORT= the linked COM name unless it sets
  // one) and makes the main window (FormCreate), hidden.
  void Start(const std::string& iniText = "");
  // FormDestroy and the window gone.
  void Destroy();
  // Until a restart asked for has completed.
  bool WaitForRestart();
  // The panel of the view shown in the client area (null when none is).
  HWND ShownView() const;
  // A control of the view shown.
  HWND ViewControl(const std::string& name) const;
  // Runs action from the message loop of a modal window about to open
  // (a dialog, a message box), as the user would act in it.
  void WhileModal(std::function<void()> action);
  // A menu item chosen as the user does.
  void Choose(const std::string& item);

  std::string ReadFile(const std::string& name) const;

  TScriptedDialogs Dialogs;
  TChannelScript Script;
  TempDir Dir;
  std::unique_ptr<TFMainVCL> Form;
  int Closes = 0;
  // The number of the COM name linked to a plain file (0: none).
  int FilePort = 0;

 private:
  std::string OldFolder;
  std::unique_ptr<TExtraPump> Pump;
};
