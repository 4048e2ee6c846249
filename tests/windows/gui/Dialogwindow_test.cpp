// The app's dialog windows: the exact title, a fixed border without
// title-bar buttons where the design says so, the client area of design
// size scaled to the DPI, centred on the screen; the closing dialog
// "Afslutter" with its one label; a modal run that the owner cannot be
// used during and that ends from a handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/desksupport/Scripteddialogs.h"
#include "tests/windows/gui/Winwidgets.h"
#include "win/Commclos.h"
#include "win/Controls.h"
#include "win/Dialogwindow.h"
#include "win/Dpi.h"
#include "win/Winhostloop.h"

namespace {

SIZE ClientSize(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

TEST(DialogWindow, TheClosingDialogHasItsTitleSizeBorderAndLabel) {
  TCommClosing closing;
  HWND window = closing.Handle();
  EXPECT_EQ(TextOf(window), "Afslutter");
  const int dpi = WindowDpi(window);
  const SIZE client = ClientSize(window);
  EXPECT_EQ(client.cx, ScaleToDpi(232, dpi));
  EXPECT_EQ(client.cy, ScaleToDpi(109, dpi));
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & WS_SYSMENU, 0) << "no title-bar buttons";
  EXPECT_EQ(style & WS_THICKFRAME, 0) << "a fixed border";
  EXPECT_FALSE(IsShown(window)) << "made hidden";
  HWND label = Control(window, "CommClosingText");
  EXPECT_EQ(TextOf(label), "Kommunikationen afsluttes");
  const RECT r = BoundsInParent(label);
  EXPECT_EQ(r.left, ScaleToDpi(48, dpi));
  EXPECT_EQ(r.top, ScaleToDpi(48, dpi));
}

TEST(DialogWindow, ADialogIsCentredOnTheScreenAsTheFormsAre) {
  TDialogWindow dialog(nullptr, "Configuration", 862, 606, MakeMessageFont(96), false);
  RECT r;
  GetWindowRect(dialog.Handle(), &r);
  const int height = r.bottom - r.top, width = r.right - r.left;
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - height - 10) / 2);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(dialog.Handle(), WM_GETFONT, 0, 0)), dialog.Font());
}

TEST(DialogWindow, AModalRunKeepsTheOwnerDisabledUntilAHandlerEndsIt) {
  TWinHostLoop loop;
  HWND owner = MakeTestWindow(nullptr);
  TDialogWindow dialog(owner, "About", 200, 100, MakeMessageFont(96), true);
  TControls controls(dialog.Handle(), dialog.Dpi(), dialog.Font());
  dialog.Controls = &controls;
  bool ownerDisabled = false;
  bool shown = false;
  controls.Button("BOk", "OK", 10, 10, 75, 25, [&] { dialog.EndModal(); });
  // What the user does while the dialog is up, from its own loop.
  loop.Post([&] {
    ownerDisabled = !IsWindowEnabled(owner);
    shown = IsWindowVisible(dialog.Handle()) != FALSE;
    Click(Control(dialog.Handle(), "BOk"));
  });
  dialog.RunModal();
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindowVisible(dialog.Handle()));

  int commands = 0;
  dialog.OnCommand = [&](int command) {
    if (command == IDCANCEL) ++commands;
    dialog.EndModal();
  };
  // The close button is Escape.
  loop.Post([&] { SendMessageA(dialog.Handle(), WM_CLOSE, 0, 0); });
  dialog.RunModal();
  EXPECT_EQ(commands, 1);
  DestroyWindow(owner);
}

TEST(DialogWindow, AnExceptionFromAHandlerIsShownWithTheApplicationsTitleAndTheProgramGoesOn) {
  TScriptedDialogs dialogs;
  SetDialogs(&dialogs);
  TDialogWindow dialog(nullptr, "Configuration", 200, 100, MakeMessageFont(96), false);
  TControls controls(dialog.Handle(), dialog.Dpi(), dialog.Font());
  dialog.Controls = &controls;
  int clicks = 0;
  controls.Button("BOk", "&Apply", 10, 10, 75, 25, [&] {
    ++clicks;
    throw std::runtime_error("Communication: Could not open port COM3");
  });
  Click(Control(dialog.Handle(), "BOk"));
  Click(Control(dialog.Handle(), "BOk"));
  SetDialogs(nullptr);
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Communication: Could not open port COM3");
  EXPECT_EQ(dialogs.Messages[0].Caption, "Quelmark Electric Scale Service");
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(dialogs.Messages[0].Buttons, mbOK);
}

}  // namespace
