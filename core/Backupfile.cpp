#include "core/Backupfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/Fileio.h"

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

}  // namespace

bool WriteTextFile(const std::string& path, const std::string& text, bool createNew, std::string& cause) {
  const int fd = createNew ? CreateNewFile(path) : CreateFileForWrite(path);
  if (fd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  // A file this call created and could not fill is no copy of anything: it
  // goes. One that was there is the caller's to remove (it may be no file of
  // ours at all).
  auto fail = [&](const std::string& why) {
    cause = why;
    CloseFile(fd);
    if (createNew) RemoveFile(path);
    return false;
  };
  for (size_t at = 0; at < text.size();) {
    const long n = WriteFileBytes(fd, text.data() + at, static_cast<unsigned long>(text.size() - at));
    if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "nothing could be written");
    at += static_cast<size_t>(n);
  }
  // Data the system kept back is written at the latest here: a full disk may
  // show only now.
  if (!SyncFile(fd)) return fail(std::strerror(errno));
  if (!CloseFile(fd)) {
    cause = std::strerror(errno);
    if (createNew) RemoveFile(path);
    return false;
  }
  return true;
}

TBackupWritten WriteBackupFile(const std::string& file, const std::string& text,
                               const std::vector<std::string>& rescueFolders, const TWriteText& write) {
  TBackupWritten result;
  const std::string temporary = file + ".part";
  std::string cause;
  if (write(temporary, text, false, cause)) {
    if (ReplaceFileWith(temporary, file)) {
      result.Written = true;
      return result;
    }
    // The data is whole under the temporary name: it stays there.
    result.KeptAt = temporary;
    result.Message = "could not rename " + temporary + " to " + file + ": " + std::strerror(errno) +
                     "; the backup is whole in " + temporary;
    return result;
  }
  RemoveFile(temporary);  // the data, in part at most: the name is ours
  result.Message = "could not write " + temporary + ": " + cause;
  const std::string name = fs::path(file).filename().string();
  std::string tried;
  for (const std::string& folder : rescueFolders) {
    if (SameFolder(folder, FolderOf(file))) continue;
    const std::string copy = (fs::path(folder) / name).string();
    tried += (tried.empty() ? "" : ", ") + copy;
    std::string why;
    if (write(copy, text, true, why)) {
      result.KeptAt = copy;
      result.Message += "; the backup is kept in " + copy + " instead: move it where it belongs";
      return result;
    }
  }
  result.Message += tried.empty() ? "; the backup could not be kept: free some space and read again"
                                  : "; the backup could not be kept (tried " + tried +
                                        "): free some space and read again";
  return result;
}

TBackupWritten WriteBackupFile(const std::string& file, const std::string& text) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  std::vector<std::string> folders = {"."};
  if (!error) folders.push_back(temporary.string());
  return WriteBackupFile(file, text, folders, WriteTextFile);
}

std::string BackupFileName(std::time_t when) {
  const std::tm local = LocalTime(when);
  char name[40];
  std::strftime(name, sizeof name, "BACKUP-%Y%m%d-%H%M%S.hex", &local);
  return name;
}
