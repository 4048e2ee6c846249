/*
 * Checks the file a backup will be written to before the run. A path that is an existing folder is
 * refused. Otherwise the free-space function is asked about the file's folder, and the file is
 * refused only when that function answers and reports fewer bytes than the backup may take.
 */
#include "cli/Backupfile.h"

#include <filesystem>
#include <system_error>

#include "cli/Figuretext.h"
#include "files/Fileio.h"

namespace fs = std::filesystem;

namespace {

// A bare file name has an empty parent path, so "backup.hex" maps to "." and the free space is
// asked for the working folder.
std::string FolderOf(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

bool CheckBackupTarget(const std::string& file, unsigned long long bytes, std::string& error,
                       const TFreeSpace& freeSpace) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = "-o names the folder " + file + ": give the file to write, e.g. " +
            (fs::path(file) / "backup.hex").string();
    return false;
  }
  const std::string folder = FolderOf(file);
  unsigned long long free = 0;
  if (freeSpace && freeSpace(folder, free) && free < bytes) {
    error = "not enough room for " + file + ": " + GroupedNumber(static_cast<int64_t>(free)) + " bytes free in " +
            folder + ", and the file may take up to " + GroupedNumber(static_cast<int64_t>(bytes)) +
            " bytes; free some space, or name a file on another disk with -o";
    return false;
  }
  return true;
}

bool CheckBackupTarget(const std::string& file, unsigned long long bytes, std::string& error) {
  return CheckBackupTarget(file, bytes, error, FreeSpace);
}
