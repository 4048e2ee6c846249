// Files dropped from Explorer on the Win32 download view: its panel accepts
// files (DragAcceptFiles), so the system hands it a drop made over any of
// its controls; WM_DROPFILES reaches the view's logic, which loads the
// first file as Open does; the other views take no drops.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/Framerunhistory.h"
#include "desk/Mainform.h"
#include "tests/support/Hexwriter.h"
#include "tests/windows/gui/Mainfixture.h"
#include "win/Memo.h"

namespace {

// What Explorer hands over: a DROPFILES block with the names, each ended by
// a NUL, the list by another.
HGLOBAL DropOf(const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& file : files) names += file + '\0';
  names += '\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(memory);
  return memory;
}

bool AcceptsFiles(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }

}  // namespace

TEST_F(MainWindowTest, AFileDroppedOnTheDownloadViewLoadsAsOpenWould) {
  ASSERT_NE(FilePort, 0) << "run under tests/windows/compair";
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  HWND panel = ShownView();
  EXPECT_TRUE(AcceptsFiles(panel));
  EXPECT_FALSE(AcceptsFiles(ViewControl("mHexFile"))) << "the memo passes a drop on to its panel";

  const std::string file = Dir.File("fw.hex");
  WriteTextFile(file, IntelHex({{0x08000000, std::vector<uint8_t>(40, 0x5A)}}));
  // The first of several files is loaded; DragFinish frees the block.
  SendMessageW(panel, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({file, Dir.File("other.hex")})), 0);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(TextOf(ViewControl("eFileName")), file);
  EXPECT_EQ(TextOf(ViewControl("eLength")), "40");
  EXPECT_EQ(ComboItems(ViewControl("cbRecent")).size(), 1u);
  EXPECT_EQ(TextOf(ViewControl("eCrc32")).size(), 8u);
}

TEST_F(MainWindowTest, OnlyTheDownloadViewTakesDrops) {
  Start("[CONFIG]\r\nCONNECTION=None\r\nTOOLMENU=1\r\n");
  EXPECT_FALSE(AcceptsFiles(ShownView()));
  Choose("MIViewRunHistory");
  ASSERT_NE(dynamic_cast<TFrRunHistory*>(Form->Logic().CurrentView()), nullptr);
  EXPECT_FALSE(AcceptsFiles(ShownView()));
}
