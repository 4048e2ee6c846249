// The files each operation loaded last: the newest first, each once, at most
// eight; kept in the INI file's section RECENT, written after every other;
// one pick away in the download view, where a pick loads as Open does.
#include <string>
#include <vector>

#include "core/Operations.h"
#include "desk/Frameserswdl.h"
#include "desk/Recentfiles.h"
#include "files/Inifile.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

// Picks a serial connection and the K7310 download as the operation; lines end in CRLF, as the INI
// files these tests write do.
const char* const RecentK7310Ini = "[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n";

// Counts down from from to to, both included: Names("/fw/f", 9, 2) gives f9 to f2, eight names. A
// from below to gives an empty list.
std::vector<std::string> Names(const std::string& stem, int from, int to) {
  std::vector<std::string> names;
  for (int n = from; n >= to; --n) names.push_back(stem + std::to_string(n) + ".hex");
  return names;
}

}  // namespace

TEST(RecentFiles, NewestFirstEachOnceAtMostEightPerOperation) {
  TRecentFiles recent;
  for (int n = 0; n < 10; ++n) recent.Add(OpSwDlK7310, "/fw/f" + std::to_string(n) + ".hex");
  // Ten adds into a list of eight: f0 and f1 went, and f9, the last added, is first.
  EXPECT_EQ(recent.Files(OpSwDlK7310), Names("/fw/f", 9, 2)) << "the two oldest went";
  // The same file named another way counts once, and comes first.
  recent.Add(OpSwDlK7310, "/fw/old/../f5.hex");
  // The list still holds eight, with f5 moved up rather than a second f5 added.
  ASSERT_EQ(recent.Files(OpSwDlK7310).size(), 8u);
  // The newest spelling is the one kept.
  EXPECT_EQ(recent.Files(OpSwDlK7310)[0], "/fw/old/../f5.hex");
  EXPECT_EQ(recent.Files(OpSwDlK7310)[1], "/fw/f9.hex");
  // Removal matches the same way: "./f9" removes "/fw/f9.hex".
  recent.Remove(OpSwDlK7310, "/fw/./f9.hex");
  EXPECT_EQ(recent.Files(OpSwDlK7310)[1], "/fw/f8.hex");
  // Each operation its own list; one that opens no file keeps none.
  recent.Add(OpParDl, "/p/scale.txt");
  // The upload test opens no file, so its add leaves no list (checked below).
  recent.Add(OpParUlTest, "/p/received.txt");
  EXPECT_EQ(recent.Files(OpParDl), std::vector<std::string>{"/p/scale.txt"});
  // An operation nothing was added for has an empty list.
  EXPECT_TRUE(recent.Files(OpSwDlTrx5170).empty());
  EXPECT_TRUE(recent.Files(OpParUlTest).empty());
}

TEST(RecentFiles, KeysNameTheOperationAsTheRunRecordDoes) {
  // An empty stem marks the operations that keep no list.
  const std::pair<uint8_t, const char*> stems[] = {{OpSwDlK7310, "DOWNLOAD-K7310"},
                                                   {OpSwDlTrx5170, "DOWNLOAD-TRX5170L"},
                                                   {OpParDl, "PARAMS-SEND"},
                                                   {OpParUlTest, ""},
                                                   {OpParUlDownload, ""},
                                                   {OpNone, ""}};
  // int{operation} prints the number; a uint8_t would stream as a character.
  for (const auto& [operation, stem] : stems) EXPECT_EQ(TRecentFiles::KeyStem(operation), stem) << int{operation};
}

class RecentIni : public DeskTest {};

TEST_F(RecentIni, ReadBackAsWrittenAndKeysBeyondTheListTakenOut) {
  TRecentFiles recent;
  for (const char* name : {"/fw/f1.hex", "/fw/f2.hex", "/fw/f3.hex"}) recent.Add(OpSwDlK7310, name);
  recent.Add(OpParDl, "C:\\params\\scale=1.txt");
  const std::string path = Path("round.INI");
  {
    TIniFile ini(path);
    recent.Write(ini);
  }
  // Keys are numbered from 1, newest first. A value keeps its backslashes and its '=', and reads
  // back unchanged below.
  EXPECT_EQ(ReadFile("round.INI"),
            "[RECENT]\r\nDOWNLOAD-K7310-1=/fw/f3.hex\r\nDOWNLOAD-K7310-2=/fw/f2.hex\r\nDOWNLOAD-K7310-3=/fw/f1.hex\r\n"
            "PARAMS-SEND-1=C:\\params\\scale=1.txt\r\n");
  TRecentFiles read;
  read.Read(TIniFile(path));
  EXPECT_EQ(read.Files(OpSwDlK7310), recent.Files(OpSwDlK7310));
  EXPECT_EQ(read.Files(OpParDl), recent.Files(OpParDl));

  read.Remove(OpSwDlK7310, "/fw/f2.hex");
  read.Remove(OpParDl, "C:\\params\\scale=1.txt");
  {
    TIniFile ini(path);
    // Rewritten after the removals: f3 and f1 become -1 and -2. The old -3 key and PARAMS-SEND-1
    // are gone, and the second list has no key left.
    read.Write(ini);
  }
  EXPECT_EQ(ReadFile("round.INI"), "[RECENT]\r\nDOWNLOAD-K7310-1=/fw/f3.hex\r\nDOWNLOAD-K7310-2=/fw/f1.hex\r\n");
}

TEST_F(RecentIni, NothingToKeepWritesNoSection) {
  WriteFile("fresh.INI", "[CONFIG]\r\nPORT=1\r\n");
  TIniFile ini(Path("fresh.INI"));
  // An empty list leaves the file as it was, without even an empty RECENT header.
  TRecentFiles().Write(ini);
  EXPECT_EQ(ReadFile("fresh.INI"), "[CONFIG]\r\nPORT=1\r\n");
}

// A fresh file (the start's own keys and the ports only) gets the sections
// of the Parts in their order, then RECENT.
TEST_F(RecentIni, TheSectionFollowsEveryOtherInAFreshFile) {
  Start(RecentK7310Ini);
  // Two files of different lengths, so the two can be told apart.
  WriteFile("a.hex", HexText(0x08000000, Counting(32)));
  WriteFile("b.hex", HexText(0x08000000, Counting(48)));
  OpenFile("a.hex");
  OpenFile("b.hex");
  // Destroy closes the app, and the INI is read after it.
  Destroy();
  const std::string ini = ReadFile("QMScaleService.INI");
  std::vector<std::string> sections;
  // Each "\n[" starts a section name; substr runs from the '[' to the ']' inclusive: '\n' at 10
  // and ']' at 17 give substr(11, 7). [CONFIG], at offset 0, has no newline before it and is
  // checked on its own below.
  for (size_t at = ini.find("\n["); at != std::string::npos; at = ini.find("\n[", at + 1))
    sections.push_back(ini.substr(at + 1, ini.find(']', at) - at));
  EXPECT_EQ(sections, (std::vector<std::string>{"[PORTS]", "[LCDATA]", "[Software Download - K7310]",
                                                 "[Software Download - TRX5170L]", "[Parameters from PC to device]",
                                                 "[Parameters from device to PC - TEST]",
                                                 "[Parameters from device to PC - DOWNLOAD]", "[RECENT]"}))
      << ini;
  // rfind with position 0 tests that the text starts with [CONFIG].
  EXPECT_EQ(ini.rfind("[CONFIG]", 0), 0u);
  // b.hex was opened last, so it is -1.
  EXPECT_NE(ini.find("[RECENT]\r\nDOWNLOAD-K7310-1=" + Path("b.hex") + "\r\nDOWNLOAD-K7310-2=" + Path("a.hex") + "\r\n"),
            std::string::npos)
      << ini;
}

// gone.hex is never written, so the second entry names a file that does not exist.
class RecentView : public DeskTest {
 protected:
  // Three files in the INI's list, the second of them gone.
  void StartWithList() {
    WriteFile("new.hex", HexText(0x08000000, Counting(32)));
    WriteFile("old.hex", HexText(0x08000000, Counting(64)));
    Start(std::string(RecentK7310Ini) + "[RECENT]\r\nDOWNLOAD-K7310-1=" + Path("new.hex") +
          "\r\nDOWNLOAD-K7310-2=" + Path("gone.hex") + "\r\nDOWNLOAD-K7310-3=" + Path("old.hex") + "\r\n");
  }
};

TEST_F(RecentView, OnePickLoadsAsOpenAndPutsTheFileFirst) {
  StartWithList();
  TFrSerSwDl& view = DownloadView();
  EXPECT_TRUE(View()["cbRecent"].Visible);
  EXPECT_TRUE(View()["cbRecent"].Enabled);
  // Entries show the file's name and its folder in parentheses; the full path is the hint.
  EXPECT_EQ(View()["cbRecent"].Items,
            (std::vector<std::string>{"new.hex  (" + Dir.Folder() + ")", "gone.hex  (" + Dir.Folder() + ")",
                                      "old.hex  (" + Dir.Folder() + ")"}));
  EXPECT_EQ(View()["cbRecent"].ItemHints, view.RecentShown()) << "each entry's full name";
  EXPECT_EQ(View()["cbRecent"].ItemIndex, -1) << "no entry shown as chosen";

  // Index 2 is old.hex, the file of 64 counted bytes.
  View().Choose("cbRecent", 2);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(view.FileNameShown(), Path("old.hex"));
  EXPECT_EQ(View()["eLength"].Text, "64");
  EXPECT_EQ(view.RecentShown(), (std::vector<std::string>{Path("old.hex"), Path("new.hex"), Path("gone.hex")}));
  // Choose recorded 2; the view has set -1 again.
  EXPECT_EQ(View()["cbRecent"].ItemIndex, -1);
}

TEST_F(RecentView, AFileThatIsGoneSaysSoAndLeavesTheList) {
  StartWithList();
  TFrSerSwDl& view = DownloadView();
  // Index 1 is gone.hex.
  View().Choose("cbRecent", 1);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Could not open file\r\n" + Path("gone.hex") + "\r\nNo such file or directory");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
  EXPECT_EQ(view.FileNameShown(), "") << "nothing loaded";
  // The missing file is taken out of the list, and the other two keep their order.
  EXPECT_EQ(view.RecentShown(), (std::vector<std::string>{Path("new.hex"), Path("old.hex")}));
}

// Only where Open opens a file; each operation shows its own list.
TEST_F(RecentView, EachOperationItsOwnListAndNoneForAReception) {
  StartWithList();
  // A change of operation restarts the view, hence the wait.
  DownloadView().cbOperationChange(OpParDl);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_TRUE(View()["cbRecent"].Visible);
  // Shown but disabled while the parameter download's list is empty.
  EXPECT_FALSE(View()["cbRecent"].Enabled) << "nothing loaded yet for it";
  EXPECT_TRUE(DownloadView().RecentShown().empty());
  WriteFile("scale.txt", "Par.1: Scale type :2\r\n");
  OpenFile("scale.txt");
  EXPECT_EQ(DownloadView().RecentShown(), std::vector<std::string>{Path("scale.txt")});

  DownloadView().cbOperationChange(OpParUlTest);
  ASSERT_TRUE(WaitForRestart());
  // The upload test keeps no list, so the box and its label are hidden.
  EXPECT_FALSE(View()["cbRecent"].Visible);
  EXPECT_FALSE(View()["lRecent"].Visible);

  DownloadView().cbOperationChange(OpSwDlK7310);
  ASSERT_TRUE(WaitForRestart());
  // The K7310 list from the INI comes back whole, gone.hex included, since no pick was made there.
  EXPECT_EQ(DownloadView().RecentShown().size(), 3u);
}
