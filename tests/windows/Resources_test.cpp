// What Windows reads from the programs' resources: the version of
// CMakeLists.txt on the file's Details, the icon in Explorer and the Start
// menu, and the manifest (no administrator rights; for the desktop app the
// common controls of version 6 and per-monitor DPI). This program carries the
// desktop app's resources, so that what the manifest asks for is seen taking
// effect in a running process; the programs' files are read as they ship.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <string>
#include <vector>

#include "files/Version.h"
#include "win/Aboutbox.h"

namespace {

std::string OwnPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

struct TVersionInfo {
  bool Found = false;
  WORD Major = 0, Minor = 0, Patch = 0;
  std::string FileVersion, ProductVersion, OriginalFilename;
};

std::string VersionString(std::vector<char>& block, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) return "";
  return std::string(value, length - 1);
}

TVersionInfo ReadVersion(const std::string& path) {
  TVersionInfo info;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return info;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) return info;
  info.Found = true;
  info.Major = HIWORD(fixed->dwFileVersionMS);
  info.Minor = LOWORD(fixed->dwFileVersionMS);
  info.Patch = HIWORD(fixed->dwFileVersionLS);
  info.FileVersion = VersionString(block, "FileVersion");
  info.ProductVersion = VersionString(block, "ProductVersion");
  info.OriginalFilename = VersionString(block, "OriginalFilename");
  return info;
}

// The program's file loaded as data, for its icon and manifest.
class TResourceFile {
 public:
  explicit TResourceFile(const std::string& path)
      : Module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~TResourceFile() {
    if (Module) FreeLibrary(Module);
  }
  TResourceFile(const TResourceFile&) = delete;
  TResourceFile& operator=(const TResourceFile&) = delete;

  std::string Resource(LPCSTR type, int id) const {
    HRSRC found = Module ? FindResourceA(Module, MAKEINTRESOURCEA(id), type) : nullptr;
    HGLOBAL loaded = found ? LoadResource(Module, found) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return data ? std::string(data, SizeofResource(Module, found)) : std::string();
  }

  // The widths of the pictures in the icon group (0 stands for 256).
  std::vector<int> IconWidths() const {
    const std::string group = Resource(MAKEINTRESOURCEA(14), 1);  // RT_GROUP_ICON
    std::vector<int> widths;
    if (group.size() < 6) return widths;
    const int count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
    for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(group.size()); ++i) {
      const int width = static_cast<unsigned char>(group[6 + 14 * i]);
      widths.push_back(width == 0 ? 256 : width);
    }
    return widths;
  }

  HMODULE Module;
};

struct TProgram {
  const char* Name;
  std::string Path;
  std::string OriginalFilename;
  std::vector<std::string> ManifestHolds;
};

std::vector<TProgram> Programs() {
  return {
      {"the desktop app's resources (in this test)", OwnPath(), "QMScaleService.exe",
       {"asInvoker", "Microsoft.Windows.Common-Controls", "PerMonitorV2"}},
      {"qmss.exe", QMSS_QMSS_EXE, "qmss.exe", {"asInvoker"}},
#ifdef QMSS_DESKTOP_EXE
      {"QMScaleService.exe", QMSS_DESKTOP_EXE, "QMScaleService.exe",
       {"asInvoker", "Microsoft.Windows.Common-Controls", "PerMonitorV2"}},
#endif
  };
}

TEST(Resources, EveryProgramCarriesVersionIconAndManifest) {
  const std::string version = QMSS_VERSION;
  for (const TProgram& program : Programs()) {
    SCOPED_TRACE(program.Name);
    const TVersionInfo info = ReadVersion(program.Path);
    ASSERT_TRUE(info.Found) << program.Path;
    EXPECT_EQ(std::to_string(info.Major) + "." + std::to_string(info.Minor) + "." + std::to_string(info.Patch),
              version);
    EXPECT_EQ(info.FileVersion, version);
    EXPECT_EQ(info.ProductVersion, version);
    EXPECT_EQ(info.OriginalFilename, program.OriginalFilename);

    TResourceFile file(program.Path);
    ASSERT_NE(file.Module, nullptr) << program.Path;
    EXPECT_EQ(file.IconWidths(), (std::vector<int>{16, 32, 48, 256}));
    const std::string manifest = file.Resource(RT_MANIFEST, 1);
    for (const std::string& held : program.ManifestHolds)
      EXPECT_NE(manifest.find(held), std::string::npos) << held << " in\n" << manifest;
  }
}

// What the desktop app's manifest asks for, in effect in this process.
TEST(Resources, TheDesktopManifestTakesEffect) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  // The common controls this program is bound to: the module that holds the
  // function it calls.
  HMODULE comctl = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&InitCommonControlsEx), &comctl));
  char where[MAX_PATH] = "";
  GetModuleFileNameA(comctl, where, MAX_PATH);
  // It comes from the side-by-side assembly of version 6 (on Windows and
  // Wine alike; Wine's DllGetVersion says 5.81 for either build).
  std::string folder = where;
  for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(folder.find("\\winsxs\\"), std::string::npos) << where;
  EXPECT_NE(folder.find("microsoft.windows.common-controls_6595b64144ccf1df_6."), std::string::npos) << where;

  // About says so.
  EXPECT_EQ(ToolkitLine().rfind("Win32 common controls 6 (side-by-side 6.", 0), 0u) << ToolkitLine();

  const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
  EXPECT_EQ(awareness, DPI_AWARENESS_PER_MONITOR_AWARE);

  HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

}  // namespace
