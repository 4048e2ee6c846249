#include "files/Inipath.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* SettingsFolderName = "QMScaleService";

#ifdef _WIN32
// Windows decides by the folder's access rights, which _waccess does not
// read (it looks only at the read-only attribute, which folders ignore):
// C:\Program Files would pass it and the settings would be lost at exit.
// So the folder is asked by creating a file that goes when closed, and an
// existing file by opening it for writing.
bool Writable(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  HANDLE handle;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    static std::atomic<unsigned> probes{0};
    const fs::path probe = path / ("~qmss-write-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(++probes) + ".tmp");
    handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  } else {
    handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

fs::path ExecutablePath() {
  wchar_t buffer[32768];
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
  return n == 0 ? fs::path() : fs::path(std::wstring(buffer, n));
}

// %APPDATA%, where Windows programs keep a user's settings.
fs::path UserConfigFolder() {
  const char* appData = std::getenv("APPDATA");
  return appData && *appData ? fs::path(appData) : fs::path();
}
#else
bool Writable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) / ".config" : fs::path();
}
#endif

}  // namespace

std::string ExecutableFolder() { return ExecutablePath().parent_path().string(); }

bool FolderWritable(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec) && Writable(folder);
}

std::string UserSettingsFolder() {
  const fs::path config = UserConfigFolder();
  return config.empty() ? std::string() : (config / SettingsFolderName).string();
}

std::string IniFilePath() {
  const char* overridden = std::getenv("QMSS_INI");
  if (overridden && *overridden) return overridden;
  return IniFilePathFor(ExecutablePath().string());
}

std::string IniFilePathFor(const std::string& executable) {
  const fs::path exe(executable);
  const fs::path beside = exe.parent_path() / (exe.stem().string() + ".INI");
  std::error_code ec;
  if (fs::exists(beside, ec) ? Writable(beside) : FolderWritable(exe.parent_path().string())) return beside.string();

  const std::string settings = UserSettingsFolder();
  const fs::path folder = settings.empty() ? fs::path(".") / SettingsFolderName : fs::path(settings);
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return beside.string();
  return (folder / beside.filename()).string();
}
