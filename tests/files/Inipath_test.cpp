// Where the INI file lives: beside the program when its folder may be
// written, else in the user's settings folder, on Linux and (under Wine) on
// Windows alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "files/Inipath.h"
#include "tests/support/Tempdir.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* SettingsVariable = "APPDATA";
// A folder nobody may create a file in: under Wine, Linux's /proc/1.
const std::string LockedFolder = "Z:\\proc\\1";
#else
constexpr const char* SettingsVariable = "XDG_CONFIG_HOME";
// A folder nobody may write, root included (as /usr/bin is for the user).
const std::string LockedFolder = "/proc/1";
#endif

void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());  // an empty value removes it
#else
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
#endif
}

// Sets a variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    SetEnv(name, value);
  }
  ~ScopedEnv() { SetEnv(Name, Old.value_or("")); }

 private:
  const char* Name;
  std::optional<std::string> Old;
};

class IniPath : public ::testing::Test {
 protected:
  TempDir Scratch;
  ScopedEnv Settings{SettingsVariable, Scratch.File("settings")};
  ScopedEnv NoOverride{"QMSS_INI", ""};
};

TEST_F(IniPath, BesideTheProgramUnlessItsFolderCannotBeWritten) {
  ASSERT_TRUE(fs::is_directory(LockedFolder)) << "the locked folder must be there for the case to mean anything";
  fs::create_directories(Scratch.File("program"));
  fs::create_directories(Scratch.File("kept"));
  Scratch.Write("kept/QMScaleService.INI", "[CONFIG]\r\n");
  const fs::path inSettings = fs::path(Scratch.File("settings")) / "QMScaleService" / "QMScaleService.INI";
  struct Case {
    const char* Name;
    fs::path Program;
    fs::path Ini;
  };
  const Case cases[] = {
      {"a folder it may write", fs::path(Scratch.File("program")) / "QMScaleService.exe",
       fs::path(Scratch.File("program")) / "QMScaleService.INI"},
      {"an INI already there", fs::path(Scratch.File("kept")) / "QMScaleService.exe",
       fs::path(Scratch.File("kept")) / "QMScaleService.INI"},
      {"the name without its extension", fs::path(Scratch.File("program")) / "qmscaleservice",
       fs::path(Scratch.File("program")) / "qmscaleservice.INI"},
      {"a folder nobody may write", fs::path(LockedFolder) / "QMScaleService.exe", inSettings},
      {"a folder that is gone", fs::path(Scratch.File("gone")) / "QMScaleService.exe", inSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(fs::path(IniFilePathFor(c.Program.string())), c.Ini);
  }
  // The settings folder is made, so that the INI can be written at exit.
  EXPECT_TRUE(fs::is_directory(inSettings.parent_path()));
  // Asking leaves nothing behind in the program's folder.
  EXPECT_TRUE(fs::is_empty(Scratch.File("program")));
}

TEST_F(IniPath, TheEnvironmentNamesTheIniOfTests) {
  ScopedEnv named("QMSS_INI", Scratch.File("named.INI"));
  EXPECT_EQ(IniFilePath(), Scratch.File("named.INI"));
}

TEST_F(IniPath, TheRunningProgramsIniIsNamedAfterIt) {
  const fs::path ini = IniFilePath();
  EXPECT_EQ(ini.extension(), ".INI");
  EXPECT_EQ(ini.stem(), "test_files");
}

TEST_F(IniPath, TheUsersSettingsFolder) {
  EXPECT_EQ(fs::path(UserSettingsFolder()), fs::path(Scratch.File("settings")) / "QMScaleService");
  ScopedEnv none(SettingsVariable, "");
#ifndef _WIN32
  ScopedEnv noHome("HOME", "");
#endif
  EXPECT_EQ(UserSettingsFolder(), "");
}

TEST_F(IniPath, FolderWritable) {
  struct Case {
    const char* Name;
    std::string Folder;
    bool Writable;
  };
  const Case cases[] = {
      {"a scratch folder", Scratch.Folder(), true},
      {"a folder nobody may write", LockedFolder, false},
      {"a folder that is gone", Scratch.File("gone"), false},
      {"a file", Scratch.Write("plain.txt", "x"), false},
      {"no name", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderWritable(c.Folder), c.Writable) << c.Name;
}

}  // namespace
