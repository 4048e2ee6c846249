// One desktop window per working folder. The window that runs holds a lock
// on "QMScaleService.LOCK" in its working folder, with its process id in
// the file, so that a second one started there can say which process has
// the folder. The system lets go of the lock when the process ends, however
// it ends: a file left behind by a crash blocks nothing.
#pragma once

#include <string>

class TFolderLock {
 public:
  static constexpr const char* FileName = "QMScaleService.LOCK";

  enum class TClaim {
    Held,         // this process has the folder
    HeldByOther,  // another process has it (OtherProcess)
    NotWritable,  // the lock file cannot be made there (Cause)
  };

  TFolderLock() = default;
  ~TFolderLock() { Release(); }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  TClaim Claim(const std::string& folder);
  // HeldByOther: the holder's process id, 0 when the file does not say.
  int OtherProcess() const { return Other; }
  // NotWritable: the system's reason ("Permission denied").
  const std::string& Cause() const { return Why; }
  void Release();

 private:
  int Fd = -1;
  int Other = 0;
  std::string Why;
};
