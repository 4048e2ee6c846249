// The system's message boxes and file dialogs behind the dialogs seam: the
// filter texts become the system's pairs, each icon and button set its
// style with the default button in its place, and every answer maps back
// (Escape on a box with OK alone is OK).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Tempdir.h"
#include "tests/windows/gui/Winwidgets.h"
#include "win/Appicon.h"
#include "win/Dpi.h"
#include "win/Windialogs.h"
#include "win/Winhostloop.h"

namespace {

TEST(WinDialogs, FilterTextsBecomeTheSystemsPairsOfStrings) {
  using namespace std::string_literals;
  struct Case {
    std::string Filter;
    std::string Expected;
  };
  const Case cases[] = {
      {"Intel HEX files (*.hex)|*.HEX", "Intel HEX files (*.hex)\0*.HEX\0\0"s},
      {"Text files (*.txt)|*.TXT|All|*.*", "Text files (*.txt)\0*.TXT\0All\0*.*\0\0"s},
      {"HEX and text|*.HEX;*.TXT", "HEX and text\0*.HEX;*.TXT\0\0"s},
      // A description without a pattern would make the system read past
      // the end.
      {"Odd", "Odd\0*.*\0\0"s},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WinFilter(c.Filter), c.Expected) << c.Filter;
}

TEST(WinDialogs, EachIconAndButtonSetHasItsStyleAndTheDefaultButtonItsPlace) {
  struct Case {
    TMsgIcon Icon;
    int Buttons;
    TMsgButton Default;
    UINT Style;
  };
  const Case cases[] = {
      {TMsgIcon::Warning, mbYes | mbNo, mbNone, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON1},
      {TMsgIcon::Warning, mbYes | mbNo, mbNo, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2},
      {TMsgIcon::Question, mbYes | mbNo | mbCancel, mbCancel, MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON3},
      {TMsgIcon::Error, mbOK, mbNone, MB_ICONERROR | MB_OK},
      {TMsgIcon::Information, mbOK | mbCancel, mbCancel, MB_ICONINFORMATION | MB_OKCANCEL | MB_DEFBUTTON2},
      {TMsgIcon::None, mbOK, mbNone, MB_OK},
      // A default outside the set is ignored.
      {TMsgIcon::None, mbYes | mbNo, mbCancel, MB_YESNO | MB_DEFBUTTON1},
      {TMsgIcon::None, mbNone, mbNone, MB_OK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageBoxStyle(c.Icon, c.Buttons, c.Default), c.Style) << c.Buttons << " " << c.Default;
}

TEST(WinDialogs, EveryAnswerOfTheSystemsBoxMapsBack) {
  struct Case {
    int Result;
    int Buttons;
    TMsgButton Answer;
  };
  const Case cases[] = {
      {IDYES, mbYes | mbNo, mbYes},      {IDNO, mbYes | mbNo, mbNo},
      {IDOK, mbOK, mbOK},                {IDCANCEL, mbOK | mbCancel, mbCancel},
      {IDCANCEL, mbOK, mbOK},            // Escape on a box with OK alone
      {0, mbYes | mbNo, mbNo},           // no box at all: the cancelling answer
      {0, mbYes | mbNo | mbCancel, mbCancel},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxAnswer(c.Result, c.Buttons), c.Answer) << c.Result;
}

}  // namespace

namespace {

constexpr int MessageTextId = 0xFFFF;  // the box's static text
constexpr int FileTypesId = 0x0470;    // cmb1: the file types
constexpr int FileNameId = 0x047C;     // cmb13: the file name

std::string ItemText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

TEST(WinDialogs, TheSystemsMessageBoxShowsTextCaptionAndButtonsAndGivesTheAnswerClicked) {
  TWinHostLoop loop;
  std::string text;
  bool yes = false, no = false, cancel = true;
  HICON icon = nullptr;
  WhenWindowAppears(loop, "#32770", "Close", [&](HWND box) {
    text = ItemText(box, MessageTextId);
    yes = GetDlgItem(box, IDYES) != nullptr;
    no = GetDlgItem(box, IDNO) != nullptr;
    cancel = GetDlgItem(box, IDCANCEL) != nullptr;
    icon = reinterpret_cast<HICON>(SendMessageA(box, WM_GETICON, ICON_SMALL, 0));
    SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  });
  TWinDialogs dialogs;
  const TMsgButton answer = dialogs.MessageBox("Close communication?", "Close", TMsgIcon::Warning, mbYes | mbNo);
  EXPECT_EQ(answer, mbNo);
  EXPECT_EQ(text, "Close communication?");
  EXPECT_TRUE(yes && no);
  EXPECT_FALSE(cancel);
  ASSERT_NE(AppIcon(true, WindowDpi(nullptr)), nullptr) << "the test carries the program's icon";
  EXPECT_EQ(icon, AppIcon(true, WindowDpi(nullptr))) << "the box shows the program's icon";
}

// The logic takes a question back while it is up (the run it asks about
// ended): the system's box closes with the logic's answer, not the user's.
TEST(WinDialogs, TheLogicClosesAQuestionWhoseCauseHasGone) {
  TWinHostLoop loop;
  TBoxCloser closer;
  bool shown = false;
  WhenWindowAppears(loop, "#32770", "Abort", [&](HWND box) {
    shown = true;
    EXPECT_EQ(ShownMessageBox("Abort"), box);
    closer.Close(mbNo);
  });
  TWinDialogs dialogs;
  const TMsgButton answer =
      dialogs.MessageBox("Abort download?", "Abort", TMsgIcon::None, mbYes | mbNo, mbYes, &closer);
  EXPECT_TRUE(shown);
  EXPECT_EQ(answer, mbNo);
  EXPECT_TRUE(closer.Closed());
  EXPECT_EQ(ShownMessageBox("Abort"), nullptr) << "the box is gone";
  // Taken back before it was shown: never shown.
  TBoxCloser early;
  early.Close(mbNo);
  EXPECT_EQ(dialogs.MessageBox("Abort download?", "Abort", TMsgIcon::None, mbYes | mbNo, mbYes, &early), mbNo);
}

TEST(WinDialogs, TheSystemsOpenDialogOffersTheFilterAndGivesTheNameTyped) {
  TWinHostLoop loop;
  TempDir dir;
  const std::string file = dir.Write("main.hex", ":00000001FF\r\n");
  std::string firstType;
  WhenWindowAppears(loop, "#32770", "Open", [&](HWND dialog) {
    HWND types = GetDlgItem(dialog, FileTypesId);
    char text[256] = {};
    SendMessageA(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    firstType = text;
    SetDlgItemTextA(dialog, FileNameId, file.c_str());
    SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  TWinDialogs dialogs;
  TFileDialogRequest request;
  request.Filter = "Intel HEX files (*.hex)|*.HEX";
  std::string chosen;
  ASSERT_TRUE(dialogs.OpenFile(request, chosen));
  EXPECT_TRUE(std::filesystem::equivalent(chosen, file)) << chosen;
  EXPECT_EQ(firstType, "Intel HEX files (*.hex)");
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  EXPECT_STRCASENE(folder, dir.Folder().c_str()) << "the working folder stays where it was";
}

}  // namespace
