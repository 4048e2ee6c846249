/*
 * Chooses the INI file the command line uses. The order is the given path, then a nonempty
 * QMSS_INI, then an existing file beside the executable or in its ../app folder, and last the user
 * settings folder. It also checks that the chosen path can be read.
 */
#include "cli/Cliini.h"

#include "files/Inipath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr const char* IniName = "QMScaleService.INI";

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string CliIniPath(const std::string& iniOption) {
  if (!iniOption.empty()) return iniOption;
  if (const char* env = std::getenv("QMSS_INI"); env && *env) return env;

  const std::string folder = ExecutableFolder();
  if (!folder.empty()) {
    for (const std::string& candidate : {folder + "/" + IniName, folder + "/../app/" + IniName}) {
      if (IsFile(candidate)) return std::filesystem::path(candidate).lexically_normal().string();
    }
  }

  // Where the desktop app keeps its INI when its own folder is not writable
  // (~/.config/QMScaleService, %APPDATA%\QMScaleService).
  const std::string settings = UserSettingsFolder();
  // With no settings folder, the name falls back to the executable's folder, or to the bare name
  // in the working folder when that folder is unknown too.
  if (settings.empty()) return folder.empty() ? IniName : folder + "/" + IniName;
  return settings + "/" + IniName;
}

bool IniReadable(const std::string& path, std::string& error) {
  std::error_code ec;
  std::ifstream ini(path, std::ios::binary);
  if (ini && !std::filesystem::is_directory(path, ec)) return true;
  error = "cannot read the INI file " + path;
  return false;
}
