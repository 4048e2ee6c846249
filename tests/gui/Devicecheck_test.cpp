// The device check against a simulated K7310 over a pseudo-terminal, through
// the Qt widgets: a Verify of the file just downloaded is equal; a Back up,
// downloaded again into an erased device, gives the flash it was read from.
// Small images at 115200 baud; the download view works again after each.
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "hex/Hexfile.h"
#include "desk/Framedevice.h"
#include "desk/Frameserswdl.h"
#include "sim/Simulators.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/gui/Guifixture.h"
#include "tests/support/Eventloop.h"
#include "tests/support/Runwait.h"

namespace {

class DeviceCheckGuiTest : public GuiTest {
 protected:
  // A K7310 whose flash memories, back to back, start with preload; the
  // INI's [CONFIG] has extra keys.
  void StartSimulator(const std::string& preload = "", const std::string& extra = "") {
    SimOptions options;
    options.Awake = true;
    if (!preload.empty()) {
      WriteFile("flash.bin", preload);
      options.ImageFile = Path("flash.bin");
    }
    Sim = MakeSimulator(SimKind::K7310, options);
    std::string error;
    ASSERT_TRUE(Sim->Start(error)) << error;
    StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\nPORT=7\r\n" + extra +
                  "[PORTS]\r\nCOM7=" +
                  Sim->SlavePath() + "\r\n[Software Download - K7310]\r\nBAUDRATE=115200\r\n",
              false);
  }
  void TearDown() override {
    DestroyMain();
    if (Sim) Sim->Stop();
    GuiTest::TearDown();
  }
  TModel& Model() { return Main->Logic().ModelRef(); }
  // The file downloaded through the download view, verified.
  void Download(const std::string& file) {
    TQtFormView& w = Widgets(DownloadView());
    Dialogs.OpenNames.push_back(Path(file));
    w.Button("bOpen")->click();
    ASSERT_TRUE(WaitForRest(Model()));
    w.Button("bDownload")->click();
    ASSERT_TRUE(WaitForOutcome(Model(), CmPhase::Done, 60000));
    ASSERT_EQ(w.Bar("pbProgress")->format(), "Done: verified");
  }
  TFrDevice& Device() {
    auto* view = dynamic_cast<TFrDevice*>(Main->Logic().CurrentView());
    if (!view) throw std::logic_error("the device check is not shown");
    return *view;
  }
  // A check's button clicked; until its run has ended and the port is back
  // with the download channel.
  void Check(const char* button) {
    Widgets(Device()).Button(button)->click();
    ASSERT_NE(Device().Running(), TFrDevice::TCheck::None);
    ASSERT_TRUE(RunUntil([&] { return Device().Running() == TFrDevice::TCheck::None; }, 60000));
    ASSERT_TRUE(WaitForRestart());
  }

  std::unique_ptr<SimDevice> Sim;
};

TEST_F(DeviceCheckGuiTest, VerifyOfTheFileJustDownloadedIsEqual) {
  StartSimulator();
  WriteFile("fw.hex", HexText(0x08000000, Counting(0x400, 3)));
  Download("fw.hex");
  Main->Menus().Action("MIViewDevice")->trigger();
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  Check("bVerify");
  EXPECT_EQ(Device().ResultText(), "Verify: equal");
  EXPECT_EQ(Widgets(Device()).Grid("sgResults")->Cell(2, 1), "equal");
  // The download view has the port again, its file still loaded.
  Widgets(Device()).Button("bClose")->click();
  ASSERT_TRUE(WaitForRestart());
  ASSERT_TRUE(WaitForRest(Model()));
  EXPECT_EQ(Widgets(DownloadView()).Edit("eState")->text(), "Ready for download");
  EXPECT_NE(ReadFile("LOG.TXT").find("Run ended: Verify - K7310, " + Path("fw.hex") + ", COM7: equal, 1024 bytes, "),
            std::string::npos)
      << ReadFile("LOG.TXT");
}

// The display alone, whose 64 KiB read in a few seconds.
TEST_F(DeviceCheckGuiTest, BackUpThenDownloadOfTheBackupGivesAnEqualFlash) {
  constexpr size_t MainFlash = 512 * 1024;
  std::string display;
  for (int i = 0; i < 0x300; ++i) display += static_cast<char>(i * 7 + 1);
  StartSimulator(std::string(MainFlash, '\xFF') + display);
  Main->Menus().Action("MIViewDevice")->trigger();
  std::fill(std::begin(Device().BackupWanted), std::end(Device().BackupWanted), false);
  Device().BackupWanted[1] = true;
  Dialogs.SaveNames.push_back(Path("backup.hex"));
  Check("bBackUp");
  ASSERT_EQ(Device().ResultText().rfind("Back up: wrote " + Path("backup.hex"), 0), 0u) << Device().ResultText();
  EXPECT_EQ(Widgets(Device()).Grid("sgResults")->Cell(1, 2), "768");

  // Other firmware goes in, then the backup brings the flash back.
  Widgets(Device()).Button("bClose")->click();
  ASSERT_TRUE(WaitForRestart());
  WriteFile("other.hex", HexText(0x08080000, Counting(0x300, 0x40)));
  Download("other.hex");
  Download("backup.hex");
  Sim->Stop();
  std::string error;
  ASSERT_TRUE(Sim->Dump(Path("dump"), error)) << error;
  const std::string flash = ReadFile(Path("dump/display.bin"));
  ASSERT_GE(flash.size(), display.size() + 0x300);
  EXPECT_EQ(flash.substr(0, display.size()), display);
  EXPECT_EQ(flash.substr(display.size(), 0x300), std::string(0x300, '\xFF'));
}

// Backup before download: the display, which the file writes, read into the
// BACKUP file before the write; the file holds the flash as it was.
TEST_F(DeviceCheckGuiTest, BackupBeforeDownloadLeavesTheFlashAsItWasBeforeTheWrite) {
  constexpr size_t MainFlash = 512 * 1024;
  std::string display;
  for (int i = 0; i < 0x120; ++i) display += static_cast<char>(i * 5 + 3);
  StartSimulator(std::string(MainFlash, '\xFF') + display, "BACKUP=1\r\n");
  WriteFile("fw.hex", HexText(0x08080000, Counting(0x200, 0x60)));
  Download("fw.hex");
  std::vector<std::string> backups;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.path().toStdString()))
    if (entry.path().filename().string().rfind("BACKUP-", 0) == 0) backups.push_back(entry.path().string());
  ASSERT_EQ(backups.size(), 1u);
  // The display's part at its place in the total file, as a total HEX file
  // holds it: the data, then nothing of its erased rest.
  TModelSwDl reader;
  reader.SetOperation(OpSwDlK7310);
  const std::shared_ptr<HexFile> image = reader.PrepareImage(backups[0]);
  EXPECT_EQ(image->ByteAt(0x08000000), -1) << "the file writes nothing to the main processor: not read";
  for (size_t i = 0; i < display.size(); ++i)
    ASSERT_EQ(image->ByteAt(static_cast<int32_t>(0x08080000 + i)), static_cast<int32_t>(static_cast<uint8_t>(display[i])))
        << "at " << i;
  EXPECT_EQ(image->ByteAt(static_cast<int32_t>(0x08080000 + display.size())), -1);
  EXPECT_NE(ReadFile("LOG.TXT").find("Run ended: Read - K7310, " + backups[0] + ", COM7: done"), std::string::npos)
      << ReadFile("LOG.TXT");
}

}  // namespace
