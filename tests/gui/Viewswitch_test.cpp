// View switching through the connection combo boxes, operation changes and
// the restarts they cause.
#include <QAction>
#include <QComboBox>

#include "tests/gui/Guifixture.h"
#include "tests/support/Eventloop.h"
#include "desk/Framestart.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"

TEST_F(GuiTest, ConnectionComboBoxesSwitchBetweenStartAndDownloadView) {
  StartMain();
  TFrStart* start = &StartView();
  EXPECT_EQ(Widgets(*start).Combo("cbConnectionType")->count(), 2);
  EXPECT_EQ(Widgets(*start).Combo("cbConnectionType")->itemText(0), "None");
  EXPECT_EQ(Widgets(*start).Combo("cbConnectionType")->itemText(1), "Serial");

  // The same entry again changes nothing: no restart, no new view.
  Choose(Widgets(*start).Combo("cbConnectionType"), 0);
  EXPECT_FALSE(Main->Logic().RestartPending);
  EXPECT_EQ(Main->Logic().CurrentView(), start);

  const int opensBefore = Script.Opens;
  Choose(Widgets(*start).Combo("cbConnectionType"), 1);
  EXPECT_TRUE(Main->Logic().RestartPending);
  TFrSerSwDl* download = &DownloadView();
  EXPECT_EQ(Main->Logic().PreviousView(), start) << "the replaced view lives on until the next switch";
  EXPECT_EQ(download->GetConnection(), 1);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Main->Logic().Config.Connection, 1);
  EXPECT_GT(Script.Opens, opensBefore) << "the channel was rebuilt";

  Choose(Widgets(*download).Combo("cbConnectionType"), 0);
  StartView();
  EXPECT_EQ(Main->Logic().PreviousView(), download);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Main->Logic().Config.Connection, 0);
}

TEST_F(GuiTest, OperationChangeRestartsTheChannelAndTheSameOperationDoesNot) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  TFrSerSwDl& view = DownloadView();
  ASSERT_EQ(Widgets(view).Combo("cbOperation")->count(), 6);
  EXPECT_EQ(Widgets(view).Combo("cbOperation")->itemText(5), "Parameters from device to PC - DOWNLOAD");

  int opens = Script.Opens;
  Choose(Widgets(view).Combo("cbOperation"), 1);
  EXPECT_TRUE(Main->Logic().RestartPending);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.GetOperation(), 1);
  EXPECT_EQ(Main->Logic().Config.Operation, 1);
  EXPECT_EQ(Script.Opens, opens + 1) << "a new channel for the new operation";
  EXPECT_EQ(&DownloadView(), &view) << "an operation change keeps the view";

  const CmBase* channel = Main->Logic().ModelRef().CurrentChannel();
  opens = Script.Opens;
  Choose(Widgets(view).Combo("cbOperation"), 1);
  EXPECT_FALSE(Main->Logic().RestartPending);
  RunFor(300);
  EXPECT_EQ(Main->Logic().ModelRef().CurrentChannel(), channel);
  EXPECT_EQ(Script.Opens, opens);
}

// Which fields and buttons each kind of operation shows.
struct KindLook {
  int Operation;
  bool Unit;    // EUnit and lUnit
  bool Length;  // lLength, eLength, eAddr
  const char* OpenCaption;
  std::vector<std::string> Headers;
};

class KindLookTest : public GuiTest, public ::testing::WithParamInterface<KindLook> {};

TEST_P(KindLookTest, FieldsAndGridFollowTheOperation) {
  const KindLook& c = GetParam();
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  TFrSerSwDl& view = OpenDownloadView(c.Operation);
  TQtFormView& w = Widgets(view);
  EXPECT_EQ(w.Edit("EUnit")->isVisibleTo(&w), c.Unit);
  EXPECT_EQ(w.Label("lUnit")->isVisibleTo(&w), c.Unit);
  EXPECT_EQ(w.Edit("eLength")->isVisibleTo(&w), c.Length);
  EXPECT_EQ(w.Edit("eAddr")->isVisibleTo(&w), c.Length);
  EXPECT_EQ(w.Button("bOpen")->text(), c.OpenCaption);
  EXPECT_FALSE(w.Bar("pbProgress")->isVisibleTo(&w)) << "no progress while idle";
  ASSERT_EQ(w.Grid("sgBinData")->ColCount(), static_cast<int>(c.Headers.size()));
  EXPECT_EQ(w.Grid("sgBinData")->RowCount(), 2);
  for (size_t col = 0; col < c.Headers.size(); ++col)
    EXPECT_EQ(w.Grid("sgBinData")->Cell(static_cast<int>(col), 0), c.Headers[col]);
}

std::vector<std::string> HexHeaders() {
  std::vector<std::string> h{""};
  const char* digits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) h.push_back(std::string("0") + digits[i]);
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindLookTest,
    ::testing::Values(KindLook{1, true, true, "Open", HexHeaders()}, KindLook{2, false, true, "Open", HexHeaders()},
                      KindLook{3, false, false, "Open", {"Par. No.", "Description", "File", "Old", "New", "Note"}},
                      KindLook{4, false, false, "Save", {"Par. No.", "Description", "Value"}}));

TEST_F(GuiTest, OperationNoneKeepsTheDownloadButtonHiddenAndTheGridAsItWas) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from PC to device\r\n");
  TFrSerSwDl& view = DownloadView();
  EXPECT_EQ(Widgets(view).Grid("sgBinData")->Cell(0, 0), "Par. No.");
  Choose(Widgets(view).Combo("cbOperation"), 0);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_FALSE(Widgets(view).Button("bDownload")->isVisibleTo(&Widgets(view)));
  EXPECT_EQ(Widgets(view).Grid("sgBinData")->ColCount(), 6);
  EXPECT_EQ(Widgets(view).Grid("sgBinData")->Cell(1, 0), "Description");
}

TEST_F(GuiTest, TheToolViewStaysAsPreviousViewUntilTheSwitchAfterIt) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\n");
  EXPECT_TRUE(Main->Menus().Menu("mITools")->menuAction()->isVisible());
  EXPECT_FALSE(Main->Menus().Action("MIViewSwDl")->isEnabled()) << "the download view disables its own menu item";
  TFrBase* download = Main->Logic().CurrentView();

  Main->Menus().Action("MITotalHexFile")->trigger();
  TFrToolTotalHex* tool = &ToolView();
  EXPECT_EQ(Main->Logic().PreviousView(), download);
  EXPECT_FALSE(Main->Menus().Action("MITotalHexFile")->isEnabled());
  EXPECT_TRUE(Main->Menus().Action("MITotalHexFile")->isChecked());
  EXPECT_TRUE(Main->Menus().Action("MIViewSwDl")->isEnabled());
  EXPECT_FALSE(Main->Logic().RestartPending) << "the tool leaves the communication alone";

  Main->Menus().Action("MIViewSwDl")->trigger();
  DownloadView();
  EXPECT_EQ(Main->Logic().PreviousView(), tool);
  EXPECT_TRUE(Main->Menus().Action("MITotalHexFile")->isEnabled()) << "the tool can be opened again";
  ASSERT_TRUE(WaitForRestart());

  Choose(Widgets(DownloadView()).Combo("cbConnectionType"), 0);
  EXPECT_NE(Main->Logic().PreviousView(), tool);
  ASSERT_TRUE(WaitForRestart());
}

TEST_F(GuiTest, WithoutToolMenuOnlySettingsAndExitRemain) {
  StartMain();
  EXPECT_FALSE(Main->Menus().Menu("mITools")->menuAction()->isVisible());
  EXPECT_FALSE(Main->Menus().Action("MIViewSwDl")->isVisible());
  EXPECT_FALSE(Main->Menus().Action("MIFileOpen")->isVisible());
  EXPECT_TRUE(Main->Menus().Action("MIViewSettings")->isVisible());
  EXPECT_TRUE(Main->Menus().Action("MIFileExit")->isVisible());
  EXPECT_EQ(Main->windowTitle(), "QMScaleService.091116.1.7");
  EXPECT_EQ(Main->Menus().Action("MIViewSettings")->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(Main->Menus().Action("MIFileExit")->shortcut(), QKeySequence("Ctrl+X"));
}
