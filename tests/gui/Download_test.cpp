// The download view with a software download: Open, the file's lines and
// dump, the load report warnings, Download and Abort.
#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "core/Model.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/support/Eventloop.h"
#include "desk/Frameserswdl.h"
#include "desk/Progresstext.h"

namespace {

int RowOf(int32_t offset) { return offset / 16 + 1; }

}  // namespace

struct DumpCase {
  int Operation;
  uint32_t Address;
  const char* FirstRow;
};

class DumpTest : public GuiTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(DumpTest, OpenShowsTheFilesLinesAndItsDump) {
  const DumpCase& c = GetParam();
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  TFrSerSwDl& view = OpenDownloadView(c.Operation);
  TQtFormView& w = Widgets(view);
  std::vector<int> bytes = Counting(16, 0xA0);
  WriteFile("fw.hex", HexText(c.Address, bytes));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();

  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Dialogs.OpenRequests[0].Filter, "Intel HEX files (*.hex)|*.HEX");
  EXPECT_EQ(Dialogs.OpenRequests[0].InitialDir, Dir.path().toStdString()) << "the working folder";
  EXPECT_EQ(Script.Commands(), std::vector<int>{1}) << "a load sends the channel command 1";
  EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path("fw.hex"));
  ASSERT_EQ(w.Memo("mHexFile")->Count(), 3);
  EXPECT_EQ(w.Memo("mHexFile")->Line(1).substr(0, 9), ":10000000");
  EXPECT_EQ(w.Memo("mHexFile")->Line(2), ":00000001FF");
  EXPECT_TRUE(w.Button("bDownload")->isVisibleTo(&w));
  EXPECT_EQ(w.Button("bDownload")->text(), "Download");

  TStringGrid& g = *w.Grid("sgBinData");
  EXPECT_EQ(g.Cell(0, 1), c.FirstRow);
  EXPECT_EQ(g.Cell(1, 1), "a0");
  EXPECT_EQ(g.Cell(16, 1), "af");
  if (c.Operation == 1) {
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(w.Edit("eLength")->text(), "16");
    EXPECT_EQ(g.Cell(0, 2), "");
    EXPECT_EQ(g.Cell(1, 2), "");
  } else {
    // The checksum stamped into the last four bytes of the first 96 KiB.
    const int32_t used = w.Edit("eLength")->text().toInt();
    EXPECT_GE(used, 98304);
    EXPECT_EQ(g.RowCount(), used / 16 + 2);
    EXPECT_EQ(g.Cell(0, RowOf(0x17FF0)), "000f7ff0");
    EXPECT_EQ(g.Cell(1, 2), "xx") << "bytes the file leaves empty";
    EXPECT_NE(g.Cell(16, RowOf(0x17FF0)), "xx");
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, DumpTest,
                         ::testing::Values(DumpCase{1, 0x08000000, "08000000"}, DumpCase{2, 0x000E0000, "000e0000"}));

TEST_F(GuiTest, AFullImageDumpHasOneRowPerSixteenBytes) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  std::vector<int> bytes = Counting(0xB0000);
  bytes[0x1234] = -1;
  WriteFile("total.hex", HexText(0x08000000, bytes));
  Dialogs.OpenNames.push_back(Path("total.hex"));
  w.Button("bOpen")->click();
  TStringGrid& g = *w.Grid("sgBinData");
  EXPECT_EQ(w.Edit("eLength")->text(), "720896");
  EXPECT_EQ(g.RowCount(), 0xB0000 / 16 + 2);
  EXPECT_EQ(g.Cell(0, RowOf(0xAFFF0)), "080afff0");
  EXPECT_EQ(g.Cell(16, RowOf(0xAFFF0)), "ff");
  EXPECT_EQ(g.Cell(5, RowOf(0x1234)), "xx");
  EXPECT_EQ(g.Cell(0, g.RowCount() - 1), "");
}

TEST_F(GuiTest, AMissingFileIsReportedAndNothingLoads) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  Dialogs.OpenNames.push_back(Path("nothere.hex"));
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  // The form's text first, then which file and why.
  EXPECT_EQ(Dialogs.Messages[0].Text, "Could not open file\r\n" + Path("nothere.hex") + "\r\nNo such file or directory");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbOK);
  EXPECT_TRUE(Script.Commands().empty());

  // A cancelled dialog does nothing at all.
  Dialogs.OpenNames.push_back(std::nullopt);
  w.Button("bOpen")->click();
  EXPECT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(Script.Commands().empty());
}

TEST_F(GuiTest, WrongChecksumsAskLoadAnywayAndNoKeepsThePreviousImage) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  TModel& model = Main->Logic().ModelRef();
  WriteFile("good.hex", HexText(0x08000000, Counting(32)));
  WriteFile("bad.hex", WithBadChecksum(HexText(0x08000000, Counting(48, 7)), 3));
  Dialogs.OpenNames.push_back(Path("good.hex"));
  w.Button("bOpen")->click();
  const auto good = model.SwDl.CurrentImage();

  Dialogs.OpenNames.push_back(Path("bad.hex"));
  Dialogs.Answers.push_back(mbNo);
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  const TShownMessage& m = Dialogs.Messages[0];
  EXPECT_NE(m.Text.find("(line 3)"), std::string::npos) << m.Text;
  EXPECT_NE(m.Text.find("Load anyway?"), std::string::npos) << m.Text;
  EXPECT_EQ(m.Caption, "Warning");
  EXPECT_EQ(m.Icon, TMsgIcon::Warning);
  EXPECT_EQ(m.Buttons, mbYes | mbNo);
  EXPECT_EQ(model.SwDl.CurrentImage(), good);
  EXPECT_EQ(Script.Commands(), std::vector<int>{1}) << "No sends nothing to the channel";
  EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path("good.hex"));

  Dialogs.OpenNames.push_back(Path("bad.hex"));
  Dialogs.Answers.push_back(mbYes);
  w.Button("bOpen")->click();
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 1}));
  EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path("bad.hex") + " (damaged records)");
  EXPECT_EQ(w.Grid("sgBinData")->Cell(1, 1), "07");
}

TEST_F(GuiTest, DataOutsideTheImageIsNamedAndLoadsOnlyOnPurpose) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - TRX5170L\r\n");
  TQtFormView& w = Widgets(DownloadView());
  // 0x100000 lies past the 128 KiB image at 0xE0000.
  WriteFile("wide.hex", HexText(0x000E0000, Counting(16)) + HexText(0x00100000, Counting(8)));
  for (const TMsgButton answer : {mbNo, mbYes}) {
    SCOPED_TRACE(answer == mbYes ? "Yes" : "No");
    Dialogs.Messages.clear();
    Dialogs.OpenNames.push_back(Path("wide.hex"));
    Dialogs.Answers.push_back(answer);
    w.Button("bOpen")->click();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    const TShownMessage& m = Dialogs.Messages[0];
    EXPECT_NE(m.Text.find("0x00100000 to 0x00100007"), std::string::npos) << m.Text;
    EXPECT_NE(m.Text.find("Load anyway?"), std::string::npos) << m.Text;
    EXPECT_EQ(m.Buttons, mbYes | mbNo);
    EXPECT_EQ(m.DefaultButton, mbNo) << "a cut image is downloaded only on purpose";
  }
  EXPECT_EQ(Script.Commands(), std::vector<int>{1}) << "loaded once, after Yes";
  EXPECT_EQ(w.Grid("sgBinData")->Cell(1, 1), "00");
}

TEST_F(GuiTest, AFileThatCannotBeOpenedSaysWhy) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  QDir(QString::fromStdString(Dir.path().toStdString())).mkdir("folder.hex");
  Dialogs.OpenNames.push_back(Path("folder.hex"));
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Could not open file\r\n" + Path("folder.hex") + "\r\nIs a directory");
  EXPECT_TRUE(Script.Commands().empty());
}

TEST_F(GuiTest, DownloadTurnsIntoAbortWhichAsksFirst) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("fw.hex", HexText(0x08000000, Counting(64)));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();
  EXPECT_EQ(w.Button("bDownload")->text(), "Download");
  EXPECT_TRUE(w.Combo("cbOperation")->isEnabled());

  w.Button("bDownload")->click();
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2}));
  EXPECT_EQ(w.Button("bDownload")->text(), "Abort");
  EXPECT_FALSE(w.Combo("cbOperation")->isEnabled()) << "the combo boxes lock while the channel runs";
  EXPECT_FALSE(w.Combo("cbConnectionType")->isEnabled());
  EXPECT_FALSE(Main->Menus().Menu("MIView")->menuAction()->isVisible());

  Dialogs.Answers.push_back(mbNo);
  w.Button("bDownload")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Abort download?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Abort");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2})) << "No leaves the transfer running";
  EXPECT_EQ(w.Button("bDownload")->text(), "Abort");

  Dialogs.Answers.push_back(mbYes);
  w.Button("bDownload")->click();
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(w.Button("bDownload")->text(), "Download");
  EXPECT_TRUE(w.Combo("cbOperation")->isEnabled());
}

TEST_F(GuiTest, TheProgressBarFillsOnceOverTheWholeRunWithThePartInItsText) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  // Main processor 0x400 bytes, display 0x200 bytes.
  WriteFile("fw.hex", HexText(0x08000000, Counting(0x400)) + HexText(0x08080000, Counting(0x200)));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();
  w.Button("bDownload")->click();

  // The bar follows the run status the channel publishes, whatever its texts.
  struct Step {
    int State;
    CmPhase Phase;
    int Part;
    const char* Offset;
    const char* Unit;
    int Total;  // of the part
    int Value;  // thousandths of the whole run
    const char* Format;
  };
  // The whole run: each part written and read back (twice its bytes), then
  // verified (once more), 3 * 0x600 in all; the bar is visible throughout,
  // its connect included.
  const Step steps[] = {
      {4, CmPhase::Connecting, 0, "", "Main processor", 0, 0, "Connecting: waiting for the scale's boot loader ("},
      {14, CmPhase::Transferring, 0, "256", "Main processor", 0x400, 111,
       "Main processor: writing 25% \u00b7 whole run 11% \u00b7 "},
      {25, CmPhase::Verifying, 0, "512", "Main processor", 0x400, 555,
       "Main processor: verifying 50% \u00b7 whole run 55% \u00b7 "},
      {14, CmPhase::Transferring, 1, "128", "Display", 0x200, 722, "Display: writing 25% \u00b7 whole run 72% \u00b7 "},
      {31, CmPhase::Finishing, 1, "", "", 0, 1000, "Starting the firmware \u00b7 whole run 100%"}};
  for (const Step& s : steps) {
    Script.State = s.State;
    Script.AddressText = s.Offset;
    Script.UnitText = s.Unit;
    Script.RunStatus.Phase = s.Phase;
    Script.RunStatus.Part = s.Part;
    Script.RunStatus.DoneUnits = QString(s.Offset).toInt();
    Script.RunStatus.TotalUnits = s.Total;
    Script.ChangeFlagged = true;
    ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
    EXPECT_EQ(w.Edit("EUnit")->text(), s.Unit) << "state " << s.State;
    EXPECT_TRUE(w.Bar("pbProgress")->isVisibleTo(&w)) << "state " << s.State;
    EXPECT_EQ(w.Bar("pbProgress")->maximum(), WholeRunBarRange);
    EXPECT_EQ(w.Bar("pbProgress")->value(), s.Value);
    const QString format = w.Bar("pbProgress")->format();
    EXPECT_TRUE(format.startsWith(QString::fromUtf8(s.Format))) << format.toStdString();
  }
  Script.State = 1;
  Script.RunStatus = CmRunStatus{};
  Script.RunStatus.Phase = CmPhase::Done;
  Script.ChangeFlagged = true;
  ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
  EXPECT_TRUE(w.Bar("pbProgress")->isVisibleTo(&w)) << "the outcome stays";
  EXPECT_EQ(w.Bar("pbProgress")->format(), "Done: verified");
}

// A long state text (why a port is absent) shows from its start, where it
// says what it is about, and whole as the field's tooltip.
TEST_F(GuiTest, TheStateFieldShowsTheStartOfALongTextAndAllOfItAsTooltip) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  const std::string text = "Error! COM7 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0) does not "
                           "exist: check that the adapter is plugged in. Settings lists the ports that exist.";
  Script.State = 3;
  Script.StateText = text;
  Script.ChangeFlagged = true;
  ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
  EXPECT_EQ(w.Edit("eState")->text().toStdString(), text);
  EXPECT_EQ(w.Edit("eState")->cursorPosition(), 0);
  EXPECT_EQ(w.Edit("eState")->toolTip().toStdString(), text);
  // A refresh of the controls keeps it so.
  DownloadView().RefreshControls();
  EXPECT_EQ(w.Edit("eState")->cursorPosition(), 0);
  EXPECT_EQ(w.Edit("eState")->toolTip().toStdString(), text);
}

// After a run the bar tells how it ended, also where the state text reads
// the same as before the run (no Ethernet part, no final reboot), until the
// next Open, Download or change of operation.
enum class TClearAction { Open, Download, Operation };

struct OutcomeCase {
  const char* Name;
  int Operation;          // 1 K7310, 2 TRX5170L
  int EndState;           // the channel's state after the run
  const char* EndText;    // its state text
  CmPhase End;            // the run status it publishes
  const char* Format;     // what the bar then reads
  bool Full;              // the bar at 100 %
  TClearAction Clear;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.Name; }

// The contrast ratio of two colours (1 to 21); 4.5 and more reads well.
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A completed run keeps the style's colours; a failed one is red, a stopped
// one grey, each unlike the other and unlike a completed run, with text that
// reads well on the fill.
void ExpectBarLook(const QProgressBar& bar, CmPhase end) {
  const QColor style = QProgressBar().palette().color(QPalette::Highlight);
  const QColor fill = bar.palette().color(QPalette::Highlight);
  const QColor text = bar.palette().color(QPalette::HighlightedText);
  if (end == CmPhase::Done) {
    EXPECT_EQ(fill, style);
    return;
  }
  EXPECT_NE(fill, style);
  EXPECT_GE(Contrast(fill, text), 4.5) << fill.name().toStdString() << " / " << text.name().toStdString();
  if (end == CmPhase::Failed) {
    EXPECT_GT(fill.red(), fill.green() + 80) << fill.name().toStdString();
    EXPECT_GT(fill.red(), fill.blue() + 80) << fill.name().toStdString();
  } else {
    EXPECT_LT(std::abs(fill.red() - fill.green()) + std::abs(fill.green() - fill.blue()), 30) << fill.name().toStdString();
  }
}

class OutcomeTest : public GuiTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, TheBarShowsHowTheRunEndedUntilTheNextOpenDownloadOrOperation) {
  const OutcomeCase& c = GetParam();
  StartMain(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=") +
            (c.Operation == 1 ? "Software Download - K7310" : "Software Download - TRX5170L") + "\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("fw.hex", HexText(c.Operation == 1 ? 0x08000000 : 0xE0000, Counting(0x400)));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();
  Script.StateText = "Ready for download";
  w.Button("bDownload")->click();
  auto publish = [&](int state, const std::string& text, CmRunStatus status) {
    Script.State = state;
    Script.StateText = text;
    Script.RunStatus = status;
    Script.ChangeFlagged = true;
    ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
    EXPECT_EQ(w.Edit("eState")->text().toStdString(), text);
  };
  CmRunStatus writing;
  writing.Phase = CmPhase::Transferring;
  writing.Part = c.Operation == 1 ? 0 : CmRunStatus::NoPart;
  writing.DoneUnits = 0x100;
  writing.TotalUnits = 0x400;
  publish(14, "Downloading", writing);
  const int reached = w.Bar("pbProgress")->value();
  ASSERT_GT(reached, 0);

  CmRunStatus end;
  end.Phase = c.End;
  publish(c.EndState, c.EndText, end);
  EXPECT_TRUE(w.Bar("pbProgress")->isVisibleTo(&w));
  EXPECT_EQ(w.Bar("pbProgress")->format().toStdString(), c.Format);
  ExpectBarLook(*w.Bar("pbProgress"), c.End);
  if (c.Full) {
    EXPECT_EQ(w.Bar("pbProgress")->value(), w.Bar("pbProgress")->maximum());
  } else {
    EXPECT_EQ(w.Bar("pbProgress")->value(), reached) << "where the run got to stays";
  }
  // The run is over: nothing to abort, the choices are open.
  EXPECT_EQ(w.Button("bDownload")->text(), "Download");
  EXPECT_TRUE(w.Combo("cbOperation")->isEnabled());
  // The channel at rest publishes its outcome again and again; the bar stays.
  publish(c.EndState, c.EndText, CmRunStatus{});
  EXPECT_TRUE(w.Bar("pbProgress")->isVisibleTo(&w));

  switch (c.Clear) {
    case TClearAction::Open:
      Dialogs.OpenNames.push_back(Path("fw.hex"));
      w.Button("bOpen")->click();
      break;
    case TClearAction::Download:
      Script.State = 1;
      w.Button("bDownload")->click();
      break;
    case TClearAction::Operation:
      Choose(w.Combo("cbOperation"), c.Operation == 1 ? 2 : 1);
      ASSERT_TRUE(WaitForRestart());
      break;
  }
  TQtFormView& now = Widgets(DownloadView());
  if (c.Clear == TClearAction::Download) {
    // The next run shows from its start request on, the old outcome gone.
    EXPECT_TRUE(now.Bar("pbProgress")->isVisibleTo(&now));
    EXPECT_TRUE(now.Bar("pbProgress")->format().startsWith("Connecting: ")) << now.Bar("pbProgress")->format().toStdString();
    EXPECT_EQ(now.Bar("pbProgress")->value(), 0);
    ExpectBarLook(*now.Bar("pbProgress"), CmPhase::Done);
  } else {
    EXPECT_FALSE(now.Bar("pbProgress")->isVisibleTo(&now));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"K7310WithoutEthernetPart", 1, 1, "Ready for download", CmPhase::Done, "Done: verified", true,
                    TClearAction::Open},
        OutcomeCase{"K7310WithFinalReboot", 1, 1, "Download done. Ready for new download", CmPhase::Done,
                    "Done: verified", true, TClearAction::Download},
        OutcomeCase{"Trx5170lClosingFrameAnswered", 2, 1, "Download done", CmPhase::Done, "Done", true,
                    TClearAction::Operation},
        // Ended in the middle of writing: the device is left with part of
        // the new firmware.
        OutcomeCase{"PortFailed", 1, 3, "Error! Communication: Could not read (STX) port", CmPhase::Failed,
                    "Failed: the device holds an incomplete firmware; download again.", false, TClearAction::Download},
        OutcomeCase{"Stopped", 1, 1, "Ready for download", CmPhase::Stopped,
                    "Stopped: the device holds an incomplete firmware; download again.", false, TClearAction::Open},
        OutcomeCase{"Trx5170lPortFailed", 2, 3, "Error! Communication: Could not read port", CmPhase::Failed,
                    "Failed: the device holds an incomplete firmware; download again.", false, TClearAction::Open},
        OutcomeCase{"Trx5170lStopped", 2, 1, "Ready for download", CmPhase::Stopped,
                    "Stopped: the device holds an incomplete firmware; download again.", false,
                    TClearAction::Operation}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return std::string(param.param.Name); });

// As every action that ends a run, it asks first (tests/desk/Drop_test.cpp
// has the answer No).
TEST_F(GuiTest, OpeningAFileDuringADownloadAsksThenLoadsItAndStopsTheRun) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("a.hex", HexText(0x08000000, Counting(16)));
  WriteFile("b.hex", HexText(0x08000000, Counting(16, 0x50)));
  Dialogs.OpenNames.push_back(Path("a.hex"));
  w.Button("bOpen")->click();
  w.Button("bDownload")->click();
  ASSERT_EQ(w.Button("bDownload")->text(), "Abort");
  Dialogs.OpenNames.push_back(Path("b.hex"));
  Dialogs.Answers.push_back(mbYes);
  w.Button("bOpen")->click();
  EXPECT_TRUE(Dialogs.Shown("Abort download?"));
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(w.Grid("sgBinData")->Cell(1, 1), "50");
  EXPECT_EQ(w.Button("bDownload")->text(), "Download");
}
