// The backup file of qmss read: refused before the run when -o names a
// folder or its disk has too little room, and when a write fails anyway the
// data is kept elsewhere and the message says where, never over another file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "cli/Backupfile.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Backupfile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (std::filesystem::path(Dir.path().toStdString()) / name).string(); }
  QTemporaryDir Dir;
};

TEST_F(Backupfile, TheTargetIsCheckedBeforeTheRun) {
  std::filesystem::create_directory(Path("full"));
  struct Case {
    const char* Name;
    std::string File;
    unsigned long long Free;  // what the free-space call says; ~0: it cannot tell
    bool Takes;
    const char* Says;
  };
  const Case cases[] = {
      {"room enough", Path("full/backup.hex"), 2'000'000, true, ""},
      {"room for exactly the file", Path("full/backup.hex"), 1'000'000, true, ""},
      {"too little room", Path("full/backup.hex"), 999'999, false, "999,999 bytes free in "},
      {"free space unknown", Path("full/backup.hex"), ~0ULL, true, ""},
      {"a folder", Path("full"), 2'000'000, false, "-o names the folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string asked;
    const TFreeSpace freeSpace = [&](const std::string& folder, unsigned long long& bytes) {
      asked = folder;
      bytes = c.Free;
      return c.Free != ~0ULL;
    };
    std::string error;
    EXPECT_EQ(CheckBackupTarget(c.File, 1'000'000, error, freeSpace), c.Takes) << error;
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    if (std::string(c.Name) == "too little room") {
      EXPECT_EQ(asked, Path("full"));
      EXPECT_NE(error.find("may take up to 1,000,000 bytes"), std::string::npos) << error;
    }
  }
}

TEST_F(Backupfile, AWriteThatFailsGivesTheSystemsCause) {
  std::string cause;
  EXPECT_FALSE(WriteTextFile("/dev/full", std::string(100000, 'x'), false, cause));
  EXPECT_EQ(cause, "No space left on device");
  // What was there before stays there: the write removes only what it created.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A disk that fills up during the run: the .part cannot be written, the data
// goes to the first rescue folder that takes it, under the file's name, and
// never over a file that is there.
TEST_F(Backupfile, TheDataIsKeptWhereItCanBe) {
  for (const char* folder : {"full", "work", "temp"}) std::filesystem::create_directory(Path(folder));
  const std::string text = ":00000001FF\r\n";
  // The disk of "full" takes nothing.
  const TWriteText write = [&](const std::string& path, const std::string& data, bool createNew, std::string& cause) {
    if (path.rfind(Path("full"), 0) == 0) {
      cause = "No space left on device";
      return false;
    }
    return WriteTextFile(path, data, createNew, cause);
  };
  const std::string file = Path("full/backup.hex");

  TBackupWritten kept = WriteBackupFile(file, text, {Path("full"), Path("work"), Path("temp")}, write);
  EXPECT_FALSE(kept.Written);
  EXPECT_EQ(kept.KeptAt, Path("work/backup.hex"));
  EXPECT_EQ(Read(kept.KeptAt), text);
  EXPECT_NE(kept.Message.find("could not write " + file + ".part: No space left on device"), std::string::npos)
      << kept.Message;
  EXPECT_NE(kept.Message.find("kept in " + Path("work/backup.hex")), std::string::npos) << kept.Message;
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));

  // The working folder holds that name now: the next rescue folder takes it.
  const TBackupWritten next = WriteBackupFile(file, "other", {Path("work"), Path("temp")}, write);
  EXPECT_EQ(next.KeptAt, Path("temp/backup.hex"));
  EXPECT_EQ(Read(Path("work/backup.hex")), text);

  // Nowhere to go: said so.
  const TBackupWritten lost = WriteBackupFile(file, text, {Path("full")}, write);
  EXPECT_TRUE(lost.KeptAt.empty());
  EXPECT_NE(lost.Message.find("could not be kept"), std::string::npos) << lost.Message;

  // Written whole but not renamed (a folder took the name): the .part stays.
  std::filesystem::create_directory(Path("work/taken.hex"));
  const TBackupWritten part = WriteBackupFile(Path("work/taken.hex"), text, {}, WriteTextFile);
  EXPECT_EQ(part.KeptAt, Path("work/taken.hex.part"));
  EXPECT_EQ(Read(part.KeptAt), text);

  const TBackupWritten written = WriteBackupFile(Path("work/good.hex"), text, {}, WriteTextFile);
  EXPECT_TRUE(written.Written);
  EXPECT_EQ(Read(Path("work/good.hex")), text);
  EXPECT_FALSE(std::filesystem::exists(Path("work/good.hex.part")));
}

}  // namespace
