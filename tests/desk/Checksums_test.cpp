// The loaded image's CRC-32 and SHA-256 in the download view, for a firmware
// download only. The values are those of the streams worked out with
// Python's zlib and hashlib (tests/core/Imagechecksum_test.cpp).
#include <string>

#include "core/Operations.h"
#include "desk/Frameserswdl.h"
#include "tests/desk/Deskfixture.h"
#include "tests/support/Hexwriter.h"

TEST_F(DeskTest, TheViewShowsTheImagesChecksumsOnceLoaded) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  for (const char* control : {"lCrc32", "eCrc32", "lSha256", "eSha256"}) EXPECT_TRUE(View()[control].Visible);
  EXPECT_EQ(View()["eCrc32"].Text, "");
  EXPECT_EQ(View()["eSha256"].Text, "");
  // Main 01 02 03, two empty cells, 04, a filled 0xFF at its end; display
  // 0x55 after an empty cell.
  WriteHexFile(Path("fw.hex"), {{0x08000000, 1}, {0x08000001, 2}, {0x08000002, 3}, {0x08000005, 4},
                                {0x08000006, 0xFF}, {0x08080001, 0x55}});
  OpenFile("fw.hex");
  EXPECT_EQ(View()["eCrc32"].Text, "23CE8DD8");
  EXPECT_EQ(View()["eSha256"].Text, "383233cc2814410d58985bd4df6f596547645ca767bcbdd36f4339932aa6942d");
  EXPECT_EQ(View()["eSha256"].Hint, View()["eSha256"].Text) << "whole, where the field is too narrow";

  // Another operation's file is its own; a parameter file has none.
  DownloadView().cbOperationChange(OpSwDlTrx5170);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_TRUE(View()["eCrc32"].Visible);
  EXPECT_EQ(View()["eCrc32"].Text, "");
  DownloadView().cbOperationChange(OpParDl);
  ASSERT_TRUE(WaitForRestart());
  for (const char* control : {"lCrc32", "eCrc32", "lSha256", "eSha256"}) EXPECT_FALSE(View()[control].Visible);
  DownloadView().cbOperationChange(OpSwDlK7310);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(View()["eCrc32"].Text, "23CE8DD8") << "the operation keeps its image";
}
