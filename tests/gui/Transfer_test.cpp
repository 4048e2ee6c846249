// A running transfer and the ways out of it: every action that would restart
// the communication asks first, the menus follow the channel into and out of
// a transfer, and the total hex tool, which would hide the run, cannot be
// opened while one runs.
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QTimer>

#include "qt/Formdialog.h"
#include "core/Model.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/support/Eventloop.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"

class TransferTest : public GuiTest {
 protected:
  // The view for the operation with a transfer running: a K7310 download
  // (operation 1) or a parameter upload receiving (operation 4).
  void StartTransfer(int operation) {
    StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\n[PORTS]\r\nCOM199=" + Pty.SlavePath() +
              "\r\nCOM200=" + Pty.SlavePath() + "\r\n");
    TQtFormView& w = Widgets(OpenDownloadView(operation));
    if (operation == 1) {
      WriteFile("fw.hex", HexText(0x08000000, Counting(64)));
      Dialogs.OpenNames.push_back(Path("fw.hex"));
      w.Button("bOpen")->click();
    }
    w.Button("bDownload")->click();
    ASSERT_TRUE(Main->Logic().ModelRef().InTransfer());
    CommandsBefore = Script.Commands();
  }
  bool ViewMenuShown() const { return Main->Menus().Menu("MIView")->menuAction()->isVisible(); }
  // A click on the main window's own surface: the line at the top.
  void ClickSurface() {
    auto* bevel = Main->findChild<QFrame*>("TopBevel");
    ASSERT_NE(bevel, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 1), bevel->mapToGlobal(QPointF(5, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bevel, &press);
  }
  // View, Settings: another port, Apply.
  void ApplyAnotherPort() {
    QTimer::singleShot(0, [this] {
      TQtFormDialog* d = Main->OpenDialog();
      ASSERT_NE(d, nullptr);
      GuiTest::Choose(d->Combo("cbPort"), d->Combo("cbPort")->findText("COM199"));
      d->Button("BOk")->click();
    });
    Main->Menus().Action("MIViewSettings")->trigger();
  }
  std::vector<int> CommandsBefore;
};

enum class TRestartAction { SurfaceClick, SettingsApply };

struct RestartCase {
  int Operation;
  TRestartAction Action;
  int AbortCommand;  // what the channel gets on Yes, as from the Abort button
};

class RestartQuestionTest : public TransferTest, public ::testing::WithParamInterface<RestartCase> {
 protected:
  void Act() {
    switch (GetParam().Action) {
      case TRestartAction::SurfaceClick:
        ClickSurface();
        break;
      case TRestartAction::SettingsApply:
        ApplyAnotherPort();
        break;
    }
  }
};

TEST_P(RestartQuestionTest, NoKeepsTheTransferAndYesAbortsItBeforeTheRestart) {
  const RestartCase& c = GetParam();
  StartTransfer(c.Operation);
  const int state = Script.State;
  const int32_t port = Main->Logic().Config.Port;

  Dialogs.Answers.push_back(mbNo);
  Act();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Abort download?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Abort");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_FALSE(Main->Logic().RestartPending) << "No leaves the transfer running";
  RunFor(100);
  EXPECT_TRUE(Main->Logic().ModelRef().ThreadRunning());
  EXPECT_EQ(Script.State, state);
  EXPECT_EQ(Script.Commands(), CommandsBefore);
  EXPECT_EQ(Main->Logic().Config.Port, port) << "the settings in force stay";

  // The same action again.
  Dialogs.Answers.push_back(mbYes);
  Act();
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  std::vector<int> aborted = CommandsBefore;
  aborted.push_back(c.AbortCommand);
  EXPECT_EQ(Script.Commands(), aborted);
  EXPECT_TRUE(Main->Logic().RestartPending);
  ASSERT_TRUE(WaitForRestart());
  DownloadView();
  if (c.Action == TRestartAction::SettingsApply) {
    EXPECT_EQ(Main->Logic().Config.Port, 199);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RestartQuestionTest,
    ::testing::Values(RestartCase{1, TRestartAction::SurfaceClick, 1},
                      RestartCase{1, TRestartAction::SettingsApply, 1},
                      RestartCase{4, TRestartAction::SurfaceClick, 0},
                      RestartCase{4, TRestartAction::SettingsApply, 0}));

TEST_F(TransferTest, WithoutATransferTheSameActionsAskNothing) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  ClickSurface();
  EXPECT_TRUE(Main->Logic().RestartPending);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(TransferTest, TheViewMenuFollowsStateChangesTheChannelDoesNotFlag) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("fw.hex", HexText(0x08000000, Counting(64)));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();
  ASSERT_TRUE(ViewMenuShown());
  // The start request and the run, then the end, none of them flagged.
  for (int state : {2, 14, 1}) {
    Script.State = state;
    const bool transfer = state >= 2;
    EXPECT_TRUE(RunUntil([&] { return ViewMenuShown() == !transfer; }, 2000)) << "state " << state;
    EXPECT_EQ(w.Combo("cbOperation")->isEnabled(), !transfer) << "state " << state;
    EXPECT_EQ(w.Button("bDownload")->text(), transfer ? "Abort" : "Download") << "state " << state;
  }
}

// The tool would replace the view that shows the run and its Abort button,
// with View hidden: its item is disabled by the rule that hides View.
class ToolDuringTransferTest : public TransferTest, public ::testing::WithParamInterface<int> {};

TEST_P(ToolDuringTransferTest, TheToolIsOutOfReachUntilTheTransferEnds) {
  StartTransfer(GetParam());
  EXPECT_FALSE(ViewMenuShown());
  EXPECT_FALSE(Main->Menus().Action("MITotalHexFile")->isEnabled());
  Main->Menus().Action("MITotalHexFile")->trigger();
  Main->Logic().MITotalHexFileClick();
  DownloadView();
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Script.Commands(), CommandsBefore) << "the run goes on";
  // The watch over the channel sets it by the same rule: menus that say no
  // transfer runs are set back.
  Main->Logic().SetMenusForTransfer(false);
  ASSERT_TRUE(ViewMenuShown());
  EXPECT_TRUE(RunUntil([&] { return !ViewMenuShown() && !Main->Menus().Action("MITotalHexFile")->isEnabled(); }, 2000));

  // The run ends without a flagged change: both come back.
  Script.State = GetParam() == 1 ? 1 : 0;
  ASSERT_TRUE(RunUntil([&] { return ViewMenuShown(); }, 2000));
  EXPECT_TRUE(Main->Menus().Action("MITotalHexFile")->isEnabled());
  Main->Menus().Action("MITotalHexFile")->trigger();
  ToolView();
  EXPECT_TRUE(ViewMenuShown());
  EXPECT_FALSE(Main->Menus().Action("MITotalHexFile")->isEnabled()) << "the tool is shown";
}

INSTANTIATE_TEST_SUITE_P(Transfers, ToolDuringTransferTest, ::testing::Values(1, 4));

TEST_F(TransferTest, LeavingTheToolEnablesItsItemAndTheToolShowsTheViewMenu) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\nOPERATION=Software Download - K7310\r\n");
  Main->Menus().Action("MITotalHexFile")->trigger();
  ToolView();
  EXPECT_FALSE(Main->Menus().Action("MITotalHexFile")->isEnabled());
  EXPECT_TRUE(Main->Menus().Action("MITotalHexFile")->isChecked());

  Main->Menus().Action("MIViewSwDl")->trigger();
  DownloadView();
  EXPECT_TRUE(Dialogs.Messages.empty()) << "nothing runs, nothing to ask";
  EXPECT_TRUE(Main->Menus().Action("MITotalHexFile")->isEnabled());
  EXPECT_FALSE(Main->Menus().Action("MITotalHexFile")->isChecked());
  ASSERT_TRUE(WaitForRestart());

  // Opened with no transfer at all, the tool shows the View menu at once,
  // even if it was hidden when the tool came.
  Main->Menus().Menu("MIView")->menuAction()->setVisible(false);
  Main->Menus().Action("MITotalHexFile")->trigger();
  EXPECT_TRUE(ViewMenuShown());
}
