// The Win32 main window on the desktop logic: its title, size, menus and
// shortcuts, the start view and the switch to the download view and back,
// the settings dialog "Configuration" (font, places, Apply, Cancel,
// Escape), About, and the close hand-shake with the closing dialog.
// First: the system's headers name a macro MessageBox, which this one takes
// back before the dialogs seam is declared.
#include "win/Windialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Model.h"
#include "desk/Mainform.h"
#include "tests/support/Hexwriter.h"
#include "tests/windows/gui/Mainfixture.h"
#include "win/Appicon.h"
#include "win/Commclos.h"
#include "win/Dpi.h"
#include "win/Winhostloop.h"

namespace {

std::vector<std::string> MenuBarTexts(HMENU bar) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    char text[64] = {};
    GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
    texts.push_back(text);
  }
  return texts;
}

// A combo box after its label: at its design place unless the label's text
// in this font reaches it, then just after the text; never over it.
void ExpectAfterItsLabel(const RECT& control, const RECT& label, int designLeft, int dpi) {
  EXPECT_GE(control.left, ScaleToDpi(designLeft, dpi));
  EXPECT_GT(control.left, label.right);
  EXPECT_LE(control.left, std::max<LONG>(ScaleToDpi(designLeft, dpi), label.right + ScaleToDpi(LabelGap + 2, dpi)));
}

TEST_F(MainWindowTest, TheWindowHasItsTitleSizeAndMenusAndShowsTheStartView) {
  struct Case {
    const char* Ini;
    std::vector<std::string> Menus;
    int ViewItems;
  };
  const Case cases[] = {
      // View: Run history, Device check, a separator, Settings; with
      // TOOLMENU=1 Software download first.
      {"TOOLMENU=0\r\n", {"&File", "&View", "&Help"}, 4},
      {"TOOLMENU=1\r\n", {"&File", "&View", "&Tools", "&Help"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ini);
    Start(std::string("[CONFIG]\r\nCONNECTION=None\r\n") + c.Ini);
    HWND main = Form->Handle();
    EXPECT_EQ(TextOf(main), "QMScaleService.091116.1.7");
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(main, WM_GETICON, ICON_SMALL, 0)), AppIcon(true, WindowDpi(main)));
    EXPECT_NE(AppIcon(true, WindowDpi(main)), nullptr);
    const int dpi = WindowDpi(main);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, ScaleToDpi(1024, dpi));
    EXPECT_EQ(r.bottom - r.top, ScaleToDpi(768, dpi));
    EXPECT_EQ(r.top, std::max(0L, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top) - 10) / 2));
    EXPECT_EQ(MenuBarTexts(GetMenu(main)), c.Menus);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetMenu(main), 1)), c.ViewItems);
    const RECT bevel = BoundsInParent(Control(main, "TopBevel"));
    EXPECT_EQ(bevel.top, 0);
    EXPECT_EQ(bevel.bottom - bevel.top, ScaleToDpi(2, dpi));

    EXPECT_EQ(TextOf(ViewControl("lConnection")), "Connection type:");
    HWND type = ViewControl("cbConnectionType");
    EXPECT_EQ(ComboItems(type), (std::vector<std::string>{"None", "Serial"}));
    EXPECT_EQ(ComboIndex(type), 0);
    const RECT place = BoundsInParent(type);
    ExpectAfterItsLabel(place, BoundsInParent(ViewControl("lConnection")), 104, dpi);
    EXPECT_EQ(place.top, ScaleToDpi(8, dpi));
    Destroy();
  }
}

TEST_F(MainWindowTest, SerialInTheStartViewShowsTheDownloadViewAndNoneThereBringsTheStartViewBack) {
  ASSERT_NE(FilePort, 0) << "run under tests/windows/compair";
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  HWND startPanel = ShownView();
  Pick(ViewControl("cbConnectionType"), 1);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_NE(ShownView(), startPanel);
  EXPECT_EQ(TextOf(ViewControl("bOpen")), "Open");
  EXPECT_EQ(ComboIndex(ViewControl("cbConnectionType")), 1);
  EXPECT_FALSE(IsShown(startPanel)) << "the replaced view stays, hidden, until the next switch";
  EXPECT_TRUE(IsWindow(startPanel));

  Pick(ViewControl("cbConnectionType"), 0);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(TextOf(ViewControl("lConnection")), "Connection type:");
  EXPECT_FALSE(IsWindow(startPanel)) << "destroyed at the switch after the one that replaced it";
  EXPECT_EQ(Form->Logic().Config.Connection, 0);
}

TEST_F(MainWindowTest, TheSettingsDialogHasItsTitleFontAndPlacesAndCancelChangesNothing) {
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  std::string title;
  LOGFONTA font{};
  int dpi = 0;
  SIZE client{};
  HICON dialogIcon = nullptr;
  RECT outer{};
  std::vector<std::string> tabOrder;
  std::vector<std::string> modes;
  struct Place {
    const char* Name;
    int Left, Top;
    const char* Text;
  };
  const Place places[] = {{"LMode", 32, 16, "Mode:"},        {"cbMode", 72, 12, nullptr},
                          {"LPort", 32, 48, "Port:"},        {"cbPort", 72, 44, nullptr},
                          {"BOk", 336, 568, "&Apply"},       {"BCancel", 488, 568, "&Cancel"}};
  std::vector<RECT> seen;
  std::vector<std::string> texts;
  WhileModal([&] {
    HWND dialog = Form->OpenDialog();
    ASSERT_NE(dialog, nullptr);
    title = TextOf(dialog);
    dpi = WindowDpi(dialog);
    dialogIcon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
    GetWindowRect(dialog, &outer);
    RECT r;
    GetClientRect(dialog, &r);
    client = SIZE{r.right, r.bottom};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(Control(dialog, "BOk"), WM_GETFONT, 0, 0)), sizeof(font), &font);
    // From Apply on; the baud rate and parity are hidden for operation 0,
    // the port disabled for mode None.
    HWND control = Control(dialog, "BOk");
    for (int i = 0; i < 5; ++i, control = GetNextDlgTabItem(dialog, control, FALSE))
      tabOrder.push_back(ControlName(control));
    modes = ComboItems(Control(dialog, "cbMode"));
    for (const Place& p : places) {
      RECT b = BoundsInParent(Control(dialog, p.Name));
      seen.push_back(b);
      texts.push_back(TextOf(Control(dialog, p.Name)));
    }
    Click(Control(dialog, "BCancel"));
  });
  Choose("MIViewSettings");
  EXPECT_EQ(title, "Configuration");
  EXPECT_EQ(dialogIcon, AppIcon(false, dpi));
  const TScreenRect work = WorkAreaOf(nullptr);
  EXPECT_TRUE(outer.left >= work.Left && outer.top >= work.Top && outer.right <= work.Left + work.Width &&
              outer.bottom <= work.Top + work.Height)
      << "within the work area";
  EXPECT_EQ(client.cx, ScaleToDpi(862, dpi));
  EXPECT_EQ(client.cy, ScaleToDpi(606, dpi));
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(font.lfHeight, -MulDiv(8, dpi, 72));
  EXPECT_EQ(tabOrder, (std::vector<std::string>{"BOk", "BCancel", "cbMode", "cbBackup", "BOk"}));
  EXPECT_EQ(modes, (std::vector<std::string>{"None", "Serial"}));
  ASSERT_EQ(seen.size(), std::size(places));
  for (size_t i = 0; i < seen.size(); ++i) {
    // The combo boxes of the column start after its wider label, "Mode:".
    if (places[i].Text)
      EXPECT_EQ(seen[i].left, ScaleToDpi(places[i].Left, dpi)) << places[i].Name;
    else
      ExpectAfterItsLabel(seen[i], seen[0], places[i].Left, dpi);
    EXPECT_EQ(seen[i].top, ScaleToDpi(places[i].Top, dpi)) << places[i].Name;
    if (places[i].Text) {
      EXPECT_EQ(texts[i], places[i].Text);
    }
  }
  EXPECT_EQ(Form->OpenDialog(), nullptr);
  EXPECT_FALSE(Form->Logic().RestartPending) << "Cancel: no restart";
  EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
}

TEST_F(MainWindowTest, ApplyInTheSettingsDialogRestartsWithTheNewModeAndItsView) {
  ASSERT_NE(FilePort, 0) << "run under tests/windows/compair";
  Start("[CONFIG]\r\nCONNECTION=Serial\r\n");
  HWND view = ShownView();
  WhileModal([&] {
    HWND dialog = Form->OpenDialog();
    Pick(Control(dialog, "cbMode"), 0);
    Click(Control(dialog, "BOk"));
  });
  Choose("MIViewSettings");
  EXPECT_TRUE(Form->Logic().RestartPending);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Form->Logic().Config.Connection, 0);
  EXPECT_NE(ShownView(), view);
  EXPECT_EQ(TextOf(ViewControl("lConnection")), "Connection type:") << "the start view of mode None";
}

TEST_F(MainWindowTest, EscapeAndCtrlSReachTheSettingsDialogAsTheKeysDo) {
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  bool opened = false;
  WhileModal([&] {
    HWND dialog = Form->OpenDialog();
    opened = dialog != nullptr;
    // Escape from the keyboard, through the dialog's keys.
    PostMessageA(Control(dialog, "BOk"), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // Ctrl+S as the keyboard gives it, through the window's shortcuts.
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE pressed[256];
  std::copy(std::begin(keys), std::end(keys), pressed);
  pressed[VK_CONTROL] = 0x80;
  SetKeyboardState(pressed);
  MSG msg{Form->Handle(), WM_KEYDOWN, 'S', 0, 0, {}};
  const bool handled = Form->PreTranslate(msg);
  SetKeyboardState(keys);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Form->OpenDialog(), nullptr) << "Escape closed it";
  EXPECT_FALSE(Form->Logic().RestartPending);
}

TEST_F(MainWindowTest, AboutShowsTheProgramsFactsUntilOk) {
  Start();
  std::string title, text;
  WhileModal([&] {
    HWND box = Form->AboutBox();
    ASSERT_NE(box, nullptr);
    title = TextOf(box);
    text = TextOf(Control(box, "lText"));
    Click(Control(box, "BOk"));
  });
  Choose("MIHelpAbout");
  EXPECT_EQ(title, "About");
  EXPECT_NE(text.find("Quelmark Electric Scale Service"), std::string::npos) << text;
  EXPECT_NE(text.find("Win32 common controls"), std::string::npos) << text;
  EXPECT_NE(text.find("INI file: "), std::string::npos) << text;
  EXPECT_EQ(Form->AboutBox(), nullptr);
}

TEST_F(MainWindowTest, OnAMonitorOfAnotherDpiTheWindowAndTheViewsControlsScale) {
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  HWND main = Form->Handle();
  // The system's suggestion for the new monitor (this screen is too small
  // for 1536 x 1152, so a smaller one).
  RECT suggested{10, 20, 910, 720};
  // As the system sends it when the window is dragged to a 150 % monitor.
  SendMessageA(main, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(r.right - r.left, 900) << "the window takes the place the system suggests";
  const RECT bevel = BoundsInParent(Control(main, "TopBevel"));
  EXPECT_EQ(bevel.bottom - bevel.top, 3);
  const RECT type = BoundsInParent(ViewControl("cbConnectionType"));
  ExpectAfterItsLabel(type, BoundsInParent(ViewControl("lConnection")), 104, 144);
  EXPECT_EQ(type.top, 12);
  EXPECT_EQ(type.right - type.left, ScaleToDpi(145, 144));
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(ViewControl("lConnection"), WM_GETFONT, 0, 0)), sizeof(font), &font);
  LOGFONTA expected{};
  HFONT large = MakeMessageFont(144);
  GetObjectA(large, sizeof(expected), &expected);
  DeleteObject(large);
  EXPECT_EQ(font.lfHeight, expected.lfHeight);
}

HWND ShowWatch = nullptr;
bool ShownWatched = false;

LRESULT CALLBACK WatchShow(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && message->hwnd == ShowWatch && message->message == WM_SHOWWINDOW && message->wParam)
    ShownWatched = true;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MainWindowTest, CloseAsksFirstNoKeepsTheWindowYesShowsTheClosingDialogUntilTheThreadEnded) {
  Start();
  Dialogs.Answers = {mbNo};
  SendMessageA(Form->Handle(), WM_CLOSE, 0, 0);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  const TShownMessage& question = Dialogs.Messages[0];
  EXPECT_EQ(question.Text, "Close communication?");
  EXPECT_EQ(question.Caption, "Close");
  EXPECT_EQ(question.Icon, TMsgIcon::Warning);
  EXPECT_EQ(question.Buttons, mbYes | mbNo);
  EXPECT_EQ(Closes, 0);
  EXPECT_FALSE(Form->Closed());

  // File, Exit asks the same. The closing dialog shows and goes again
  // within one pass of the loop here (the stand-in channel ends at once):
  // its showing is watched as the system sends it.
  Dialogs.Answers = {mbYes};
  ShowWatch = Form->CommClosing().Handle();
  ShownWatched = false;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchShow, nullptr, GetCurrentThreadId());
  Choose("MIFileExit");
  const bool closed = RunUntil([&] { return Closes == 1; });
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(closed);
  const bool closingShown = ShownWatched;
  EXPECT_EQ(Dialogs.Messages.size(), 2u);
  EXPECT_TRUE(closingShown);
  EXPECT_TRUE(Form->Closed());
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  EXPECT_FALSE(IsWindowVisible(Form->CommClosing().Handle())) << "closed with the window";
}

// The system's message boxes with the scripted file dialogs.
class TSystemBoxes : public TWinDialogs {
 public:
  explicit TSystemBoxes(TScriptedDialogs& files) : Files(files) {}
  bool OpenFile(const TFileDialogRequest& request, std::string& fileName) override {
    return Files.OpenFile(request, fileName);
  }

 private:
  TScriptedDialogs& Files;
};

// "Abort download?" stands over a run that ends by itself: the system's box
// closes (the transfer watch runs in its message loop), and nothing is
// aborted or started.
TEST_F(MainWindowTest, AnAbortQuestionOverARunThatEndsClosesItself) {
  ASSERT_NE(FilePort, 0) << "run under tests/windows/compair";
  TSystemBoxes boxes(Dialogs);
  SetDialogs(&boxes);
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  const std::string image = WriteTextFile(Dir.File("main.hex"), IntelHex({{0x08000000, std::vector<uint8_t>(64, 0x5A)}}));
  Dialogs.OpenNames.push_back(image);
  Click(ViewControl("bOpen"));
  Click(ViewControl("bDownload"));
  ASSERT_TRUE(Form->Logic().ModelRef().InTransfer());
  const std::vector<int> before = Script.Commands();

  bool asked = false;
  bool answeredByTest = false;
  WhenWindowAppears(AppHostLoop(), "#32770", "Abort", [&](HWND) {
    asked = true;
    Script.State = 1;  // the run ends by itself
  });
  // Should the box stay, the test answers Yes to end the wait.
  const uint64_t safety = AppHostLoop().StartTimer(10000, [&] {
    if (HWND box = ShownMessageBox("Abort")) {
      answeredByTest = true;
      SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    }
  });
  Click(ViewControl("bDownload"));
  AppHostLoop().CancelTimer(safety);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(answeredByTest) << "the box stayed over the ended run";
  EXPECT_EQ(ShownMessageBox("Abort"), nullptr);
  EXPECT_EQ(Script.Commands(), before) << "nothing aborted, nothing started";
  EXPECT_EQ(TextOf(ViewControl("bDownload")), "Download");
}

TEST_F(MainWindowTest, ACloseWhileARestartIsPendingIsRefusedWithoutAQuestion) {
  ASSERT_NE(FilePort, 0) << "run under tests/windows/compair";
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  Pick(ViewControl("cbConnectionType"), 1);
  ASSERT_TRUE(Form->Logic().RestartPending);
  SendMessageA(Form->Handle(), WM_CLOSE, 0, 0);
  SendMessageA(Form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Closes, 0);
  ASSERT_TRUE(WaitForRestart());
}

}  // namespace
