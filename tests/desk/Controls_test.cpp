// The download view's enable and caption rules and its grid layouts, per
// operation and channel state, on a recording widget side.
#include <string>
#include <vector>

#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

// Each case picks its entry by its operation code, so an entry's position must equal the value of
// its Op constant; OperationNames[OpParDl] is the text written after OPERATION= for a parameter
// download.
const char* const OperationNames[] = {"None",
                                      "Software Download - K7310",
                                      "Software Download - TRX5170L",
                                      "Parameters from PC to device",
                                      "Parameters from device to PC - TEST",
                                      "Parameters from device to PC - DOWNLOAD"};

// Load writes a file and opens it, and LoadAndStart then also clicks Download; Receive clicks
// Download and feeds one received line, and ReceiveAndStop then lets the caption settle and clicks
// again.
enum class TStep { Nothing, Load, LoadAndStart, Receive, ReceiveAndStop };

// The state expected after the case's step. DownloadShown and OpenShown are each checked against
// both Visible and Enabled, so a button shown but greyed fails either way.
struct ControlCase {
  const char* Name;
  int Operation;
  TStep Step;
  bool DownloadShown;
  const char* DownloadCaption;
  const char* OpenCaption;
  bool OpenShown;
  bool CombosEnabled;  // cbOperation and cbConnectionType; the View menu; Tools, Total Hex File
  bool UnitShown;      // EUnit, lUnit
  bool LengthShown;    // lLength, eLength, eAddr
};

// Names the instances by Name, so each Name must be unique and use only letters, digits and
// underscores.
std::string PrintName(const ::testing::TestParamInfo<ControlCase>& info) { return info.param.Name; }

class ControlTest : public DeskTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, EnableAndCaptionFollowTheOperationAndTheChannel) {
  const ControlCase& c = GetParam();
  // TOOLMENU=1 is set so the Tools menu is present and its Total Hex File item's Enabled state can
  // be checked against CombosEnabled.
  Start(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\nOPERATION=") + OperationNames[c.Operation] +
        "\r\n");
  TFrSerSwDl& view = DownloadView();
  switch (c.Step) {
    case TStep::Nothing:
      break;
    case TStep::Load:
    case TStep::LoadAndStart:
      // Only K7310, TRX5170L and parameter download cases have a Load step. The parameter download
      // gets one parameter line; each software download gets 16 counted bytes at its device's
      // base, 0x08000000 for K7310 and 0x000E0000 for TRX5170L.
      if (c.Operation == OpParDl) {
        WriteFile("file", "Par.12: Zero tracking :3\r\n");
      } else {
        WriteFile("file", HexText(c.Operation == OpSwDlK7310 ? 0x08000000 : 0x000E0000, Counting(16)));
      }
      OpenFile("file");
      // Starting the run is what turns Download into Abort and locks the combos and menus.
      if (c.Step == TStep::LoadAndStart) view.bDownloadClick();
      break;
    case TStep::Receive:
    case TStep::ReceiveAndStop:
      view.bDownloadClick();
      // The received line goes straight into the model, and ViewStateChanged has the form work out
      // its widgets again; without that call the view would still show the state from before the
      // line.
      Model().SwDl.AddReceivedLine("Par.7:1");
      Form->ViewStateChanged();
      if (c.Step == TStep::ReceiveAndStop) {
        // The second click lands on the caption "Stop", which came with the first click; without
        // the settle time on the fake clock that click would not count and the run would keep
        // receiving.
        AMomentLater();
        view.bDownloadClick();
      }
      break;
  }
  TRecordingSide& w = View();
  EXPECT_EQ(w["bDownload"].Visible, c.DownloadShown);
  EXPECT_EQ(w["bDownload"].Enabled, c.DownloadShown);
  EXPECT_EQ(w["bDownload"].Text, c.DownloadCaption);
  EXPECT_EQ(view.DownloadCaption(), c.DownloadCaption);
  // The view's modes and its captions must agree: the mode is Abort exactly when the caption is
  // "Abort", and Save exactly when the caption is "Save".
  EXPECT_EQ(view.DownloadMode() == TFrSerSwDl::TDownloadMode::Abort, std::string(c.DownloadCaption) == "Abort");
  EXPECT_EQ(view.OpenMode() == TFrSerSwDl::TOpenMode::Save, std::string(c.OpenCaption) == "Save");
  EXPECT_EQ(w["bOpen"].Text, c.OpenCaption);
  EXPECT_EQ(view.OpenCaption(), c.OpenCaption);
  EXPECT_EQ(w["bOpen"].Visible, c.OpenShown);
  EXPECT_EQ(w["bOpen"].Enabled, c.OpenShown);
  EXPECT_EQ(w["cbOperation"].Enabled, c.CombosEnabled);
  EXPECT_EQ(w["cbConnectionType"].Enabled, c.CombosEnabled);
  // These four are tied to CombosEnabled, so every case that runs or receives (CombosEnabled
  // false) must also hide View and disable Total Hex File.
  EXPECT_EQ(Menus()["MIView"].Visible, c.CombosEnabled) << "View would restart the communication";
  EXPECT_EQ(Menus()["MITotalHexFile"].Enabled, c.CombosEnabled) << "the tool would hide the run";
  EXPECT_EQ(w["EUnit"].Visible, c.UnitShown);
  EXPECT_EQ(w["lUnit"].Visible, c.UnitShown);
  EXPECT_EQ(w["lLength"].Visible, c.LengthShown);
  EXPECT_EQ(w["eLength"].Visible, c.LengthShown);
  EXPECT_EQ(w["eAddr"].Visible, c.LengthShown);
  // These hold in every case: File Open stays hidden, Settings stays usable, and the download
  // view's own item is checked but disabled while that view is shown.
  EXPECT_FALSE(Menus()["MIFileOpen"].Visible);
  EXPECT_TRUE(Menus()["MIViewSettings"].Visible);
  EXPECT_TRUE(Menus()["MIViewSettings"].Enabled);
  EXPECT_FALSE(Menus()["MIViewSwDl"].Enabled) << "the view is shown";
  EXPECT_TRUE(Menus()["MIViewSwDl"].Checked);
}

// UploadReceived runs on the download variant of the upload: once a line has come in and Stop is
// clicked, the caption goes back to "Get from device" and Save becomes shown, unlike UploadIdle
// and UploadReceiving.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlTest,
    ::testing::Values(
        ControlCase{"K7310Empty", OpSwDlK7310, TStep::Nothing, false, "Download", "Open", true, true, true, true},
        ControlCase{"K7310Loaded", OpSwDlK7310, TStep::Load, true, "Download", "Open", true, true, true, true},
        ControlCase{"K7310Running", OpSwDlK7310, TStep::LoadAndStart, true, "Abort", "Open", true, false, true, true},
        ControlCase{"Trx5170Loaded", OpSwDlTrx5170, TStep::Load, true, "Download", "Open", true, true, false, true},
        ControlCase{"Trx5170Running", OpSwDlTrx5170, TStep::LoadAndStart, true, "Abort", "Open", true, false, false,
                    true},
        ControlCase{"ParametersEmpty", OpParDl, TStep::Nothing, false, "Transfer to device", "Open", true, true, false,
                    false},
        ControlCase{"ParametersLoaded", OpParDl, TStep::Load, true, "Transfer to device", "Open", true, true, false,
                    false},
        ControlCase{"ParametersRunning", OpParDl, TStep::LoadAndStart, true, "Abort", "Open", true, false, false,
                    false},
        ControlCase{"UploadIdle", OpParUlTest, TStep::Nothing, true, "Get from device", "Save", false, true, false,
                    false},
        ControlCase{"UploadReceiving", OpParUlTest, TStep::Receive, true, "Stop", "Save", false, false, false, false},
        ControlCase{"UploadReceived", OpParUlDownload, TStep::ReceiveAndStop, true, "Get from device", "Save", true,
                    true, false, false}),
    PrintName);

// Headers and Widths are read with the same index, so they must be the same length.
struct LayoutCase {
  int Operation;
  std::vector<std::string> Headers;
  std::vector<int> Widths;
};

class GridLayoutTest : public DeskTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GridLayoutTest, EachKindHasItsColumns) {
  const LayoutCase& c = GetParam();
  Start(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=") + OperationNames[c.Operation] + "\r\n");
  TControlState& grid = View()["sgBinData"];
  // A size check first, so that a view with fewer columns fails here instead of reading past
  // Columns.
  ASSERT_EQ(grid.Columns.size(), c.Headers.size());
  for (size_t i = 0; i < c.Headers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid.Columns[i].Header, c.Headers[i]);
    EXPECT_EQ(grid.Columns[i].Width, c.Widths[i]);
  }
  EXPECT_EQ(grid.Rows, 2) << "the header row and one blank row";
  // The grid object's own column count must match the recorded layout.
  EXPECT_EQ(DownloadView().Grid().ColCount(), static_cast<int>(c.Headers.size()));
}

// K7310 gives an address column 64 wide and sixteen byte columns 00 to 0f, each 32 wide: 17
// columns in all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GridLayoutTest,
    ::testing::Values(
        LayoutCase{OpSwDlK7310,
                   {"", "00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "0a", "0b", "0c", "0d", "0e", "0f"},
                   {64, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}},
        // The parameter download's rows end in a note: a value cut or read
        // back other than the file's.
        LayoutCase{OpParDl, {"Par. No.", "Description", "File", "Old", "New", "Note"}, {100, 220, 60, 60, 60, 140}},
        LayoutCase{OpParUlTest, {"Par. No.", "Description", "Value"}, {100, 300, 60}}));

TEST_F(DeskTest, WithoutAnOperationThereIsNothingToDownload) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=None\r\n");
  EXPECT_FALSE(View()["bDownload"].Visible);
  EXPECT_EQ(DownloadView().OpenCaption(), "Open") << "the form's own caption";
  EXPECT_EQ(View()["sgBinData"].Columns.size(), 0u) << "no layout: the form's grid stays";
  // With no layout applied, the grid keeps the form's 17 columns.
  EXPECT_EQ(DownloadView().Grid().ColCount(), 17);
}

// 40 counted bytes at 16 a row fill the rows 08000000, 08000010 and 08000020, which with the
// header makes 4 rows. Cell(8,3) is offset 07 of the last row, so byte 32+7=39, shown as 27;
// Cell(9,3) would be byte 40, past the length, so it is empty.
TEST_F(DeskTest, ALoadedImageIsShownAsItsLinesAndADumpWithItsLength) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  WriteFile("fw.hex", HexText(0x08000000, Counting(40)));
  OpenFile("fw.hex");
  TRecordingSide& w = View();
  EXPECT_EQ(w["eFileName"].Text, Path("fw.hex"));
  EXPECT_EQ(w["eLength"].Text, "40");
  ASSERT_EQ(w["mHexFile"].Memo.size(), 5u);
  EXPECT_EQ(w["mHexFile"].Memo.back(), ":00000001FF");
  EXPECT_TRUE(w["sgBinData"].Dump);
  EXPECT_EQ(w["sgBinData"].DumpBase, 0x08000000);
  EXPECT_EQ(w["sgBinData"].DumpLength, 40);
  EXPECT_EQ(DownloadView().Grid().RowCount(), 4);
  EXPECT_EQ(DownloadView().Grid().Cell(0, 3), "08000020");
  EXPECT_EQ(DownloadView().Grid().Cell(8, 3), "27");
  EXPECT_EQ(DownloadView().Grid().Cell(9, 3), "");
}

TEST_F(DeskTest, TheStartViewOffersTheConnectionTypesAndMenusForIt) {
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  StartView();
  EXPECT_EQ(View()["cbConnectionType"].Items, (std::vector<std::string>{"None", "Serial"}));
  EXPECT_EQ(View()["cbConnectionType"].ItemIndex, 0);
  EXPECT_FALSE(Menus()["MIFileOpen"].Visible);
  EXPECT_TRUE(Menus()["MIViewSettings"].Enabled);
  EXPECT_FALSE(Menus()["mITools"].Visible) << "TOOLMENU=0 hides Tools";
  EXPECT_FALSE(Menus()["MIViewSwDl"].Visible);
  EXPECT_TRUE(Side.TransferWatchRuns) << "the watch runs from start-up";
  // Unlike the other tests, this one starts with CONNECTION=None, and switching the connection to
  // Serial restarts into the download view, whose port comes from the PORT=200 that Start
  // inserted.
  EXPECT_EQ(Side.Placed, std::make_pair(1024, 768));

  StartView().cbConnectionTypeChange(1);
  ASSERT_TRUE(WaitForRestart());
  DownloadView();
  EXPECT_EQ(View()["cbConnectionType"].ItemIndex, 1);
  EXPECT_EQ(View()["EPort"].Text, "COM200");
}

}  // namespace
