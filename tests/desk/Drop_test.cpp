// A file dropped on the download view loads as Open would; during a transfer
// it asks what Open asks before the run is ended, and so does a recent file.
#include <string>
#include <tuple>
#include <vector>

#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "desk/Framerunhistory.h"
#include "desk/Frameserswdl.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

const char* const K7310Ini = "[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\nOPERATION=Software Download - K7310\r\n";

}  // namespace

TEST_F(DeskTest, ADroppedFileLoadsAsOpenWould) {
  Start(K7310Ini);
  WriteFile("fw.hex", HexText(0x08000000, Counting(40)));
  View().Drop(Path("fw.hex"));
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(DownloadView().FileNameShown(), Path("fw.hex"));
  EXPECT_EQ(View()["eLength"].Text, "40");
  EXPECT_EQ(DownloadView().MemoLines().size(), 5u) << "the file's lines";
  EXPECT_EQ(DownloadView().DownloadCaption(), "Download");
  EXPECT_EQ(Script.Commands(), std::vector<int>{CmCommand::Stop}) << "the channel becomes ready for it";
  EXPECT_EQ(DownloadView().RecentShown(), std::vector<std::string>{Path("fw.hex")});

  // A file that is not there: Open's message, nothing else changes.
  View().Drop(Path("missing.hex"));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Could not open file\r\n" + Path("missing.hex") + "\r\nNo such file or directory");
  EXPECT_EQ(DownloadView().FileNameShown(), Path("fw.hex"));
}

// How the user brings in a file while a download runs: each asks the
// question before the run ends, Yes aborts the run as Abort does and loads
// the file, No leaves run and file as they are.
struct LoadWay {
  const char* Name;
  void (*Load)(DeskTest&, const std::string& file);
};

const LoadWay LoadWays[] = {
    {"Open",
     [](DeskTest& t, const std::string& file) {
       t.Dialogs.OpenNames.push_back(file);
       t.View().Click("bOpen");
     }},
    {"Drop", [](DeskTest& t, const std::string& file) { t.View().Drop(file); }},
    // The file loaded for the run is the newest; new.hex comes next.
    {"Recent", [](DeskTest& t, const std::string&) { t.View().Choose("cbRecent", 1); }},
};

class LoadDuringRunTest : public DeskTest, public ::testing::WithParamInterface<std::tuple<LoadWay, TMsgButton>> {};

TEST_P(LoadDuringRunTest, AsksAsOpenAsksYesEndsTheRunAndLoads) {
  const auto& [way, answer] = GetParam();
  WriteFile("new.hex", HexText(0x08000000, Counting(48)));
  Start(std::string(K7310Ini) + "[RECENT]\r\nDOWNLOAD-K7310-1=" + Path("new.hex") + "\r\n");
  WriteFile("fw.hex", HexText(0x08000000, Counting(16)));
  OpenFile("fw.hex");
  DownloadView().bDownloadClick();
  ASSERT_TRUE(Model().InTransfer());
  const std::vector<int> before = Script.Commands();

  Dialogs.Answers.push_back(answer);
  way.Load(*this, Path("new.hex"));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Abort download?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Abort");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  const std::vector<int> after = Script.Commands();
  if (answer == mbYes) {
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after[before.size()], CmCommand::Stop) << "aborted as the Abort button does";
    EXPECT_FALSE(Model().InTransfer());
    EXPECT_EQ(DownloadView().FileNameShown(), Path("new.hex"));
    EXPECT_EQ(View()["eLength"].Text, "48");
    EXPECT_EQ(DownloadView().DownloadCaption(), "Download");
  } else {
    EXPECT_EQ(after, before);
    EXPECT_TRUE(Model().InTransfer());
    EXPECT_EQ(DownloadView().FileNameShown(), Path("fw.hex"));
    EXPECT_EQ(View()["eLength"].Text, "16");
    EXPECT_EQ(DownloadView().DownloadCaption(), "Abort");
  }
}

std::string LoadWayName(const ::testing::TestParamInfo<std::tuple<LoadWay, TMsgButton>>& info) {
  return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) == mbYes ? "Yes" : "No");
}

INSTANTIATE_TEST_SUITE_P(Ways, LoadDuringRunTest,
                         ::testing::Combine(::testing::ValuesIn(LoadWays), ::testing::Values(mbYes, mbNo)),
                         LoadWayName);

// A file the view cannot take now: a reception opens none.
TEST_F(DeskTest, ADropIntoAReceptionOnlyBeeps) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - TEST\r\n");
  WriteFile("scale.txt", "Par.1: Scale type :2\r\n");
  const std::vector<int> before = Script.Commands();
  View().Drop(Path("scale.txt"));
  EXPECT_EQ(Dialogs.Beeps, 1);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Script.Commands(), before);
  EXPECT_EQ(DownloadView().FileNameShown(), "");
}

// Only the download view takes files; the others' forms have no drop.
TEST_F(DeskTest, OnlyTheDownloadViewTakesDrops) {
  Start("[CONFIG]\r\nCONNECTION=None\r\nTOOLMENU=1\r\n");
  EXPECT_FALSE(View().Form().Drop);
  Form->MITotalHexFileClick();
  EXPECT_FALSE(View().Form().Drop);
  Form->MIViewRunHistoryClick();
  EXPECT_FALSE(View().Form().Drop);
  Form->MIViewDeviceClick();
  EXPECT_FALSE(View().Form().Drop);
}
