#include "files/Folderlock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/Fileio.h"

namespace {

// The process id the holder wrote; 0 when there is none.
int HolderIn(const std::string& path) {
  const int fd = OpenFileForRead(path);
  if (fd < 0) return 0;
  char text[32] = {};
  const long n = ReadFileBytes(fd, text, sizeof text - 1);
  CloseFile(fd);
  if (n <= 0) return 0;
  return std::atoi(text);
}

}  // namespace

TFolderLock::TClaim TFolderLock::Claim(const std::string& folder) {
  Release();
  Other = 0;
  Why.clear();
  const std::string path = folder.empty() ? FileName : folder + "/" + FileName;
  const int fd = OpenFileForUpdate(path);
  if (fd < 0) {
    Why = std::strerror(errno);
    return TClaim::NotWritable;
  }
  if (!LockFileHolder(fd)) {
    CloseFile(fd);
    Other = HolderIn(path);
    return TClaim::HeldByOther;
  }
  Fd = fd;
  // Whatever a crashed holder left is replaced.
  RewriteFile(Fd, std::to_string(CurrentProcessId()) + "\n");
  return TClaim::Held;
}

void TFolderLock::Release() {
  if (Fd < 0) return;
  // The file stays: removing it would let a third process lock a new file
  // while a second still waits on the old one.
  CloseFile(Fd);
  Fd = -1;
}
