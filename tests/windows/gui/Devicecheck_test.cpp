// The device check and the backup setting on the Win32 widgets: View, Device
// check builds its form from the table (the buttons by their captions, Stop
// disabled until a check runs), Close returns to the download view; the
// settings dialog's check box reaches the logic when clicked.
#include <windows.h>

#include <string>
#include <utility>

#include "desk/Framedevice.h"
#include "desk/Frameserswdl.h"
#include "desk/Mainform.h"
#include "tests/windows/gui/Mainfixture.h"

TEST_F(MainWindowTest, DeviceCheckShowsItsButtonsAndCloseReturnsToTheDownloadView) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  Choose("MIViewDevice");
  ASSERT_NE(dynamic_cast<TFrDevice*>(Form->Logic().CurrentView()), nullptr);
  const std::pair<const char*, const char*> buttons[] = {
      {"bIdentify", "Identify"}, {"bBackUp", "Back up"}, {"bVerify", "Verify"},
      {"bCompare", "Compare"},   {"bStop", "Stop"},      {"bClose", "Close"}};
  for (const auto& [name, caption] : buttons) {
    EXPECT_EQ(TextOf(ViewControl(name)), caption);
    EXPECT_EQ(IsWindowEnabled(ViewControl(name)) != FALSE, std::string(name) != "bStop") << name;
  }
  EXPECT_EQ(TextOf(ViewControl("eDevice")), "K7310");
  Click(ViewControl("bClose"));
  EXPECT_NE(dynamic_cast<TFrSerSwDl*>(Form->Logic().CurrentView()), nullptr);
}

TEST_F(MainWindowTest, TheBackupCheckBoxInSettingsReachesTheLogic) {
  ASSERT_NE(FilePort, 0) << "run under tests/windows/compair";
  // On the port in force: Apply changes nothing else, and nothing restarts.
  Start("[CONFIG]\r\nCONNECTION=Serial\r\n");
  EXPECT_FALSE(Form->Logic().BackupBeforeDownload);
  std::string caption;
  WhileModal([&] {
    HWND dialog = Form->OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND box = Control(dialog, "cbBackup");
    caption = TextOf(box);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Click(box);
    Click(Control(dialog, "BOk"));
  });
  Choose("MIViewSettings");
  EXPECT_EQ(caption, "Back up the device before each download");
  EXPECT_TRUE(Form->Logic().BackupBeforeDownload);
  EXPECT_FALSE(Form->Logic().RestartPending);
}
