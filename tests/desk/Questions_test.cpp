// The questions the desktop asks before it ends a transfer, a reception or
// the program, and what each answer does.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "desk/Fdlgconfig.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

// Serial is connection 1 both in the view's box and in Config, which the later checks compare
// against.
const char* const K7310Ini = "[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\nOPERATION=Software Download - K7310\r\n";

}  // namespace

// StartRun leaves a K7310 download running and keeps a snapshot of the commands sent so far, so
// that each test sees only what its own action adds.
class RunningTest : public DeskTest {
 protected:
  // A K7310 download under way.
  void StartRun() {
    Start(K7310Ini);
    WriteFile("fw.hex", HexText(0x08000000, Counting(16)));
    OpenFile("fw.hex");
    DownloadView().bDownloadClick();
    ASSERT_TRUE(Model().InTransfer());
    Before = Script.Commands();
  }
  // Empty until StartRun fills it.
  std::vector<int> Before;
};

// Every action that would end the run asks "Abort download?" first: Yes
// aborts it (the Abort command) and goes on, No leaves the run and the
// view as they are.
struct AbortCase {
  const char* Name;
  // A plain function pointer, so every action in the table must be a lambda that captures nothing.
  void (*Act)(RunningTest&);
  bool Restarts;  // Yes restarts the communication
};


// Combine runs each action with both Yes and No.
class AbortAnswerTest : public RunningTest,
                        public ::testing::WithParamInterface<std::tuple<AbortCase, TMsgButton>> {};

TEST_P(AbortAnswerTest, YesAbortsTheRunNoLeavesIt) {
  const auto& [c, answer] = GetParam();
  StartRun();
  // The answer is queued before the action, and the scripted dialog takes it from the queue when
  // the question is asked.
  Dialogs.Answers.push_back(answer);
  c.Act(*this);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Abort download?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Abort");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  const std::vector<int> after = Script.Commands();
  if (answer == mbYes) {
    // On Yes the first command after the snapshot must be the Stop command, which is what the
    // Abort button sends.
    ASSERT_GT(after.size(), Before.size());
    EXPECT_EQ(after[Before.size()], CmCommand::Stop) << "aborted as the Abort button does";
  } else {
    EXPECT_EQ(after, Before);
  }
  // Only actions whose effect needs the channel rebuilt set a restart on Yes; the Abort button
  // alone does not.
  EXPECT_EQ(Form->RestartPending.load(), answer == mbYes && c.Restarts);
  if (answer == mbNo) {
    EXPECT_TRUE(Model().InTransfer());
    EXPECT_EQ(Model().SwDl.GetOperation(), OpSwDlK7310);
    EXPECT_EQ(DownloadView().DownloadCaption(), "Abort");
  }
  // A pending restart is waited for, so that the test does not end while the channel is being
  // rebuilt.
  if (Form->RestartPending) {
    ASSERT_TRUE(WaitForRestart());
  }
}

// Builds names such as AbortButtonYes or ConnectionNoneNo; test names may only hold letters,
// digits and underscores, so each Name is kept to those.
std::string AbortName(const ::testing::TestParamInfo<std::tuple<AbortCase, TMsgButton>>& info) {
  return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) == mbYes ? "Yes" : "No");
}

INSTANTIATE_TEST_SUITE_P(
    Actions, AbortAnswerTest,
    ::testing::Combine(
        ::testing::Values(
            AbortCase{"AbortButton",
                      [](RunningTest& run) {
                        // The click comes a moment later because a click within a second of the
                        // caption changing is ignored; without this the Abort click would be lost.
                        run.AMomentLater();
                        run.DownloadView().bDownloadClick();
                      },
                      false},
            AbortCase{"OtherOperation", [](RunningTest& run) { run.DownloadView().cbOperationChange(OpParDl); }, true},
            AbortCase{"ConnectionNone", [](RunningTest& run) { run.DownloadView().cbConnectionTypeChange(0); }, true},
            AbortCase{"ViewSoftwareDownload", [](RunningTest& run) { run.Form->MAViewSwDlExecute(); }, true},
            AbortCase{"ClickOnTheWindow", [](RunningTest& run) { run.Form->FormClick(); }, true}),
        ::testing::Values(mbYes, mbNo)),
    AbortName);

// On No the combo boxes must show the operation and the connection in force again, not the choice
// that was refused.
TEST_F(RunningTest, NoToAnotherOperationShowsTheOperationInForceAgain) {
  StartRun();
  Dialogs.Answers.push_back(mbNo);
  DownloadView().cbOperationChange(OpParDl);
  EXPECT_EQ(View()["cbOperation"].ItemIndex, OpSwDlK7310);
  Dialogs.Answers.push_back(mbNo);
  DownloadView().cbConnectionTypeChange(0);
  EXPECT_EQ(View()["cbConnectionType"].ItemIndex, 1);
  EXPECT_EQ(DownloadView().GetConnection(), 1) << "the INI gets the connection in force";
}

TEST_F(RunningTest, TheToolStaysOutOfReachWhileTheRunGoesOn) {
  StartRun();
  EXPECT_FALSE(Form->MenuEnabled("MITotalHexFile"));
  // A click on the disabled item opens nothing and asks nothing.
  Form->MITotalHexFileClick();
  DownloadView();
  EXPECT_TRUE(Dialogs.Messages.empty());
  // The watch sets the menus back by the channel's state.
  Form->SetMenusForTransfer(false);
  Form->tmTransferWatchTimer();
  EXPECT_FALSE(Menus()["MIView"].Visible);
  EXPECT_FALSE(Menus()["MITotalHexFile"].Enabled);
  // The channel now reports Ready, so the next tick restores the menus and the button caption.
  Script.State = CmState::Ready;
  Form->tmTransferWatchTimer();
  EXPECT_TRUE(Menus()["MIView"].Visible);
  EXPECT_TRUE(Menus()["MITotalHexFile"].Enabled);
  EXPECT_EQ(DownloadView().DownloadCaption(), "Download") << "the view follows the watch";
}

TEST_F(RunningTest, SettingsThatRestartAskFirst) {
  StartRun();
  Side.InDialog = [](TRecordingSide& dialog) {
    // Index 0 turns the connection to 0, a change that needs a restart, so the question comes
    // before it takes effect.
    dialog.Choose("cbMode", 0);
    dialog.Click("BOk");
  };
  Dialogs.Answers.push_back(mbNo);
  Form->ViewSettingsExecute();
  EXPECT_EQ(Side.DialogsShown, 1);
  EXPECT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Form->Config.Connection, 1) << "No keeps the settings in force";
  EXPECT_FALSE(Form->RestartPending);

  // The second call reuses the same InDialog script, so the same choice is made again and this
  // time it is accepted.
  Dialogs.Answers.push_back(mbYes);
  Form->ViewSettingsExecute();
  EXPECT_EQ(Form->Config.Connection, 0);
  StartView();
  ASSERT_TRUE(WaitForRestart());
}

// CommClosingShown and WindowHidden give the state expected just after the answer, before the
// thread has ended.
struct CloseCase {
  TMsgButton Answer;
  bool CommClosingShown;
  bool WindowHidden;
};

class CloseTest : public DeskTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, CloseCommunicationAsksAndYesEndsTheThreadBeforeTheWindowCloses) {
  const CloseCase& c = GetParam();
  Start(K7310Ini);
  Dialogs.Answers.push_back(c.Answer);
  Form->MIFileExitClick();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Close communication?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Close");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
  EXPECT_FALSE(Side.Closed) << "never at once: the thread ends first";
  EXPECT_EQ(Side.CommClosingShown, c.CommClosingShown);
  EXPECT_EQ(Side.WindowHidden, c.WindowHidden);
  // The request is recorded after either answer.
  EXPECT_TRUE(Form->CloseRequested);
  if (c.Answer == mbYes) {
    // RunUntil keeps the test loop running until the side reports the window closed, and it fails
    // if that never happens.
    ASSERT_TRUE(RunUntil([&] { return Side.Closed; }));
    EXPECT_FALSE(Side.CommClosingShown) << "the closing dialog goes with the window";
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
  } else {
    EXPECT_TRUE(Model().ThreadRunning());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseTest,
                         ::testing::Values(CloseCase{mbYes, true, true}, CloseCase{mbNo, false, false}));

TEST_F(DeskTest, NoCloseWhileARestartIsPending) {
  Start(K7310Ini);
  // The operation is changed while idle, so a restart is set without any question.
  DownloadView().cbOperationChange(OpParDl);
  ASSERT_TRUE(Form->RestartPending);
  // While the channel is rebuilt the close is refused outright.
  EXPECT_FALSE(Form->FormCloseQuery());
  EXPECT_TRUE(Dialogs.Messages.empty()) << "nothing asked while the channel is rebuilt";
  ASSERT_TRUE(WaitForRestart());
}

TEST_F(DeskTest, UnsavedReceivedRowsAskBeforeANewReception) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - TEST\r\n");
  TFrSerSwDl& view = DownloadView();
  // The first click starts a reception and one line arrives; the second click, a moment later,
  // stops it and fills the grid, which leaves a received row unsaved.
  view.bDownloadClick();
  Model().SwDl.AddReceivedLine("Par.1:5");
  Form->ViewStateChanged();
  AMomentLater();
  view.bDownloadClick();
  ASSERT_EQ(view.Grid().Cell(0, 1), "1");
  // Commands after the stop; No must add none, and Yes must add exactly one StartReceiving.
  const std::vector<int> stopped = Script.Commands();

  AMomentLater();
  Dialogs.Answers.push_back(mbNo);
  view.bDownloadClick();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Previous received data not save. Get new data?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Data from Device");
  EXPECT_EQ(Script.Commands(), stopped) << "No starts nothing";
  EXPECT_EQ(view.Grid().Cell(0, 1), "1");

  Dialogs.Answers.push_back(mbYes);
  view.bDownloadClick();
  std::vector<int> started = stopped;
  started.push_back(CmCommand::StartReceiving);
  EXPECT_EQ(Script.Commands(), started);
  EXPECT_EQ(view.Grid().Cell(0, 1), "") << "a new reception empties grid and memo";
  EXPECT_TRUE(view.MemoLines().empty());
  EXPECT_TRUE(View()["mHexFile"].Memo.empty());
}

// A click aimed at what the button said a moment before does nothing: the
// user clicked Abort as the run ended, and the button had just become
// Download. A second later the click counts.
TEST_F(RunningTest, AClickWithinASecondOfTheCaptionChangingDoesNothing) {
  StartRun();
  // A double click on Download: the second lands on Abort.
  DownloadView().bDownloadClick();
  EXPECT_TRUE(Dialogs.Messages.empty()) << "no question for a click the user did not aim at Abort";

  Script.State = CmState::Ready;  // the run ends by itself
  Form->tmTransferWatchTimer();
  ASSERT_EQ(DownloadView().DownloadCaption(), "Download");
  // 999 ms after the caption turned back to Download, so the click is still inside the one-second
  // window.
  Clock.AdvanceTo(Clock.Now() + std::chrono::milliseconds(999));
  View().Click("bDownload");
  EXPECT_EQ(Script.Commands(), Before) << "no second erase and write started";
  EXPECT_TRUE(Dialogs.Messages.empty());

  // One more millisecond makes a full second, and from there the click counts and starts a new
  // run.
  Clock.AdvanceTo(Clock.Now() + std::chrono::milliseconds(1));
  View().Click("bDownload");
  std::vector<int> started = Before;
  started.push_back(CmCommand::Start);
  EXPECT_EQ(Script.Commands(), started);
}

// A question about the run that the run's end has made moot closes itself
// (as No), and nothing acts on it: the Abort button aborts nothing; a
// change that waited for the run to end goes ahead; closing asks what it
// asks when idle.
struct GoneCase {
  const char* Name;
  void (*Act)(RunningTest&);
  const char* Asked;
  bool Restarts;
  const char* AskedAfter;  // the next question, answered No; null: none
};

class GoneQuestionTest : public RunningTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneQuestionTest, ClosesItselfWhenTheRunEndsAndNothingActsOnIt) {
  const GoneCase& c = GetParam();
  StartRun();
  AMomentLater();
  bool ended = false;
  // On the first question shown, the run ends and the watch sees it, which makes the open question
  // moot; the flag keeps a later question from doing this again.
  Dialogs.WhileShown = [&](const TShownMessage&) {
    if (ended) return;
    ended = true;
    Script.State = CmState::Ready;
    Form->tmTransferWatchTimer();
  };
  // Only the follow-up question needs a queued answer, because the moot one is closed by the logic
  // and never answered.
  if (c.AskedAfter) Dialogs.Answers.push_back(mbNo);
  c.Act(*this);
  ASSERT_GE(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, c.Asked);
  EXPECT_EQ(Dialogs.Messages[0].ClosedByLogic, mbNo) << "taken back, not answered";
  const std::vector<int> after = Script.Commands();
  // Only the commands after the snapshot are counted; the cast is needed to offset the iterator.
  EXPECT_EQ(std::count(after.begin() + static_cast<long>(Before.size()), after.end(), CmCommand::Stop), 0)
      << "nothing aborted";
  EXPECT_EQ(Form->RestartPending.load(), c.Restarts);
  if (c.AskedAfter) {
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Dialogs.Messages[1].Text, c.AskedAfter);
  } else {
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
  }
  if (Form->RestartPending) {
    ASSERT_TRUE(WaitForRestart());
  }
}

// Each case clicks or chooses through the view after AMomentLater, so the one-second guard lets
// the click through.
INSTANTIATE_TEST_SUITE_P(
    Questions, GoneQuestionTest,
    ::testing::Values(
        GoneCase{"AbortButton", [](RunningTest& run) { run.View().Click("bDownload"); }, "Abort download?", false,
                 nullptr},
        GoneCase{"OtherOperation", [](RunningTest& run) { run.View().Choose("cbOperation", OpParDl); },
                 "Abort download?", true, nullptr},
        GoneCase{"Close", [](RunningTest& run) { run.Form->MIFileExitClick(); },
                 "A download is running: closing now leaves the device with an incomplete firmware. Close anyway?",
                 false, "Close communication?"}),
    [](const ::testing::TestParamInfo<GoneCase>& p) { return std::string(p.param.Name); });

// Closing while a firmware download runs says what that leaves on the
// device, No being the default; otherwise it asks as ever.
struct CloseWhileCase {
  const char* Name;
  int Operation;
  bool Running;
  const char* Asked;
  TMsgButton Default;
};

class CloseWhileTest : public DeskTest, public ::testing::WithParamInterface<CloseWhileCase> {};

TEST_P(CloseWhileTest, TheCloseQuestionSaysWhatClosingDoes) {
  const CloseWhileCase& c = GetParam();
  // Indexed by the operation value, so entries 0 to 3 must follow the operation order.
  static const char* const Names[] = {"None", "Software Download - K7310", "Software Download - TRX5170L",
                                      "Parameters from PC to device"};
  Start(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=") + Names[c.Operation] + "\r\n");
  if (c.Running) {
    if (c.Operation == OpParDl)
      WriteFile("file", "Par.1: Scale type :2\r\n");
    else
      WriteFile("file", HexText(c.Operation == OpSwDlK7310 ? 0x08000000 : 0x000E0000, Counting(16)));
    OpenFile("file");
    DownloadView().bDownloadClick();
    ASSERT_TRUE(Model().InTransfer());
  }
  Dialogs.Answers.push_back(mbYes);
  Form->MIFileExitClick();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, c.Asked);
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Close");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  // Only a running firmware download defaults to No; the plain question has no default button.
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, c.Default);
  // Yes closes as ever: the thread ends first.
  EXPECT_TRUE(Side.WindowHidden);
  ASSERT_TRUE(RunUntil([&] { return Side.Closed; }));
}

// A running parameter download still gets the plain question: only firmware downloads warn about
// what closing leaves on the device.
INSTANTIATE_TEST_SUITE_P(
    Runs, CloseWhileTest,
    ::testing::Values(
        CloseWhileCase{"K7310Running", OpSwDlK7310, true,
                       "A download is running: closing now leaves the device with an incomplete firmware. "
                       "Close anyway?",
                       mbNo},
        CloseWhileCase{"Trx5170Running", OpSwDlTrx5170, true,
                       "A download is running: closing now leaves the device with an incomplete firmware. "
                       "Close anyway?",
                       mbNo},
        CloseWhileCase{"K7310Idle", OpSwDlK7310, false, "Close communication?", mbNone},
        CloseWhileCase{"ParametersRunning", OpParDl, true, "Close communication?", mbNone}),
    [](const ::testing::TestParamInfo<CloseWhileCase>& p) { return std::string(p.param.Name); });
