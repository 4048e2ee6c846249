// The Win32 widget sides of the total hex file tool on the real desktop
// logic: the main window's logic (desk/Mainform) with a recording main side
// that places the Win32 view sides on a test window; files through scripted
// dialogs; clicks with BM_CLICK; what the controls show read back.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commthrd.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"
#include "desk/Mainform.h"
#include "tests/desk/Recordingside.h"
#include "tests/desksupport/Recordingchannel.h"
#include "tests/desksupport/Scripteddialogs.h"
#include "tests/support/Eventloop.h"
#include "tests/support/Hexwriter.h"
#include "tests/support/Tempdir.h"
#include "tests/windows/gui/Listviews.h"
#include "tests/windows/gui/Winwidgets.h"
#include "win/Memo.h"
#include "win/Stringgrid.h"
#include "win/Viewpanel.h"

namespace {

// Recording menus; the views' Win32 panels, shown on the test window.
class TWin32ViewsSide : public TRecordingMainSide {
 public:
  explicit TWin32ViewsSide(HWND window) : Window(window) {}
  std::unique_ptr<TWidgetSide> CreateViewSide(const TForm& form) override {
    return std::make_unique<TViewPanel>(Window, form);
  }
  void ShowView(TWidgetSide& view) override {
    auto* panel = dynamic_cast<TViewPanel*>(&view);
    if (!panel) return TRecordingMainSide::ShowView(view);
    RECT client;
    GetClientRect(Window, &client);
    MoveWindow(panel->Handle(), 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(panel->Handle(), SW_SHOW);
    Panel = panel;
  }
  void HideView(TWidgetSide& view) override {
    auto* panel = dynamic_cast<TViewPanel*>(&view);
    if (!panel) return TRecordingMainSide::HideView(view);
    ShowWindow(panel->Handle(), SW_HIDE);
    if (Panel == panel) Panel = nullptr;
  }
  TViewPanel* Panel = nullptr;

 private:
  HWND Window;
};

class Win32ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OldFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(Dir.Folder());
    _putenv_s("QMSS_INI", Dir.File("QMScaleService.INI").c_str());
    SetDialogs(&Dialogs);
    ApplicationStarted = true;
  }
  void TearDown() override {
    Form.reset();
    SetDialogs(nullptr);
    _putenv_s("QMSS_INI", "");
    std::filesystem::current_path(OldFolder);
  }
  void Start(const std::string& ini) {
    WriteTextFile(Dir.File("QMScaleService.INI"), ini);
    Form = std::make_unique<TFMain>(Side, Loop, [this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TRecordingChannel>(model, settings, Script);
    });
    Side.Form = Form.get();
    // Clicked by program, faster than a person: the settle time of a new
    // caption is proved on the fake clock (tests/desk).
    Form->CaptionSettleMs = 0;
    PumpMessages();
  }
  HWND Control(const std::string& name) const { return Side.Panel->Controls().Find(name); }
  HWND RadioItem(const std::string& caption) const {
    for (HWND w = GetWindow(Side.Panel->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
      if (WindowText(w) == caption) return w;
    return nullptr;
  }

  TempDir Dir;
  TTestWindow Window;
  TScriptedDialogs Dialogs;
  TChannelScript Script;
  TEventLoop Loop;
  TWin32ViewsSide Side{Window.Handle()};
  std::unique_ptr<TFMain> Form;
  std::string OldFolder;
};

TEST_F(Win32ViewTest, TheToolShowsALoadedPartItsDumpAndKeepsTheDisplayForAPartNotLoaded) {
  Start("[CONFIG]\r\nCONNECTION=None\r\nTOOLMENU=1\r\n");
  Form->MITotalHexFileClick();
  PumpMessages();
  ASSERT_NE(dynamic_cast<TFrToolTotalHex*>(Form->CurrentView()), nullptr);
  ASSERT_EQ(&Form->CurrentView()->Side(), Side.Panel);
  EXPECT_FALSE(IsShown(Control("BSave")));

  std::vector<uint8_t> bytes(0x900);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const std::string main = WriteTextFile(Dir.File("main.hex"), IntelHex({{0x08000000, bytes}}));
  Dialogs.OpenNames.push_back(main);
  Click(Control("bLoadMain"));
  PumpMessages();

  EXPECT_EQ(TextOf(Control("eMainFile")), main);
  EXPECT_EQ(TextOf(Control("eMainLength")), "2304");
  EXPECT_EQ(TextOf(Control("eDisplayLength")), "");
  HWND memo = Side.Panel->Memo("mHexFile")->ListView();
  HWND grid = Side.Panel->Grid("sgBinData")->ListView();
  // The file's lines: one record of 16 bytes a line, the address record and the end.
  EXPECT_EQ(ListViewItemCount(memo), 0x900 / 16 + 2);
  EXPECT_EQ(ListViewText(memo, 1, 0).substr(0, 9), ":10000000");
  EXPECT_EQ(ListViewItemCount(grid), 0x900 / 16 + 1);
  EXPECT_EQ(ListViewColumnText(grid, 0), "Main");
  EXPECT_EQ(ListViewText(grid, 0, 0), "08000000");
  EXPECT_EQ(ListViewText(grid, 0, 2), "07");
  EXPECT_EQ(ListViewText(grid, 0x8F, 0), "080008f0");
  EXPECT_EQ(SendMessageA(RadioItem("Main"), BM_GETCHECK, 0, 0), BST_CHECKED);

  // Display is not loaded: the display stays on Main.
  Click(RadioItem("Display"));
  PumpMessages();
  EXPECT_EQ(SendMessageA(RadioItem("Main"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(RadioItem("Display"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(ListViewColumnText(grid, 0), "Main");

  // Combine with parts missing: a beep, and still no Save.
  Click(Control("BCombine"));
  PumpMessages();
  EXPECT_EQ(Dialogs.Beeps, 1);
  EXPECT_FALSE(IsShown(Control("BSave")));
}

TEST_F(Win32ViewTest, TheGridFillsTheFrameBesideTheMemo) {
  Start("[CONFIG]\r\nCONNECTION=None\r\nTOOLMENU=1\r\n");
  Form->MITotalHexFileClick();
  PumpMessages();
  ASSERT_NE(Side.Panel, nullptr);
  MoveWindow(Side.Panel->Handle(), 0, 0, Side.Panel->Controls().Px(900), Side.Panel->Controls().Px(600), TRUE);
  const RECT memo = Side.Panel->Controls().DesignBounds("mHexFile");
  const RECT grid = Side.Panel->Controls().DesignBounds("sgBinData");
  EXPECT_EQ(memo.right - memo.left, 337);  // the memo keeps its design size
  EXPECT_EQ(grid.left, 337 + 32);
  EXPECT_EQ(grid.right - grid.left, 900 - 337 - 48);
  EXPECT_EQ(grid.bottom, 600 - 16);
}

TEST_F(Win32ViewTest, TheDownloadViewLoadsThroughOpenAndItsButtonStartsAndAbortsTheRun) {
  // The COM name the test runner links to a plain file: a port that opens.
  const char* com = std::getenv("QMSS_TEST_COM_FILE");
  ASSERT_NE(com, nullptr) << "run under tests/windows/compair";
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nPORT=" + std::string(com + 3) +
        "\r\nOPERATION=Software Download - K7310\r\n");
  ASSERT_NE(dynamic_cast<TFrSerSwDl*>(Form->CurrentView()), nullptr);
  ASSERT_EQ(&Form->CurrentView()->Side(), Side.Panel);
  EXPECT_EQ(TextOf(Control("bOpen")), "Open");
  EXPECT_FALSE(IsShown(Control("bDownload")));

  std::vector<uint8_t> bytes(0x900, 0x5A);
  const std::string image = WriteTextFile(Dir.File("main.hex"), IntelHex({{0x08000000, bytes}}));
  Dialogs.OpenNames.push_back(image);
  Click(Control("bOpen"));
  PumpMessages();
  EXPECT_EQ(TextOf(Control("eFileName")), image);
  EXPECT_EQ(TextOf(Control("eLength")), "2304");
  EXPECT_EQ(ListViewItemCount(Side.Panel->Memo("mHexFile")->ListView()), 0x900 / 16 + 2);
  HWND grid = Side.Panel->Grid("sgBinData")->ListView();
  EXPECT_EQ(ListViewItemCount(grid), 0x900 / 16 + 1);
  EXPECT_EQ(ListViewText(grid, 0, 16), "5a");
  ASSERT_TRUE(IsShown(Control("bDownload")));
  EXPECT_TRUE(IsEnabledWindow(Control("bDownload")));
  EXPECT_EQ(TextOf(Control("bDownload")), "Download");

  // Download: the channel is told to start and the view locks for the run.
  Click(Control("bDownload"));
  PumpMessages();
  EXPECT_EQ(Script.Commands().back(), 2);
  EXPECT_EQ(TextOf(Control("bDownload")), "Abort");
  EXPECT_FALSE(IsEnabledWindow(Control("cbOperation")));

  // Abort, confirmed: the channel is told to stop.
  Dialogs.Answers.push_back(mbYes);
  Click(Control("bDownload"));
  PumpMessages();
  EXPECT_TRUE(Dialogs.Shown("Abort download?"));
  EXPECT_EQ(Script.Commands().back(), 1);
}

}  // namespace
