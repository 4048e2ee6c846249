#include "desk/Dialogfolders.h"

#include <filesystem>
#include <system_error>

std::string TDialogFolders::StartFolder(const std::string& purpose, const std::string& fallback) const {
  auto found = Last.find(purpose);
  if (found == Last.end() && !fallback.empty()) found = Last.find(fallback);
  return found != Last.end() ? found->second : WorkingFolder();
}

void TDialogFolders::Used(const std::string& purpose, const std::string& fileName) {
  const std::string folder = FolderOf(fileName);
  if (!folder.empty()) Last[purpose] = folder;
}

std::string TDialogFolders::WorkingFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : current.string();
}

std::string TDialogFolders::FolderOf(const std::string& fileName) {
  // Split by hand: the file dialogs give full names, and a Windows name
  // read on Linux (a path typed into the INI, a test's) is split as on
  // Windows. A bare name is in the working folder, as opening it would be.
  const size_t separator = fileName.find_last_of("/\\");
  if (separator == std::string::npos) return WorkingFolder();
  const std::string folder = fileName.substr(0, separator);
  // The root keeps its separator: "/" and "C:\".
  if (folder.empty() || folder.back() == ':') return fileName.substr(0, separator + 1);
  return folder;
}
