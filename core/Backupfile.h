// A backup of a device's flash as a file: written under a temporary name and
// renamed at the end, so that a run that breaks off leaves no file that
// looks whole. When the write fails anyway (the disk filled up during the
// run), the data read is not lost: the temporary file is left when it is
// whole, else a copy goes to another folder, and the message says where and
// why. qmss read and the desktop app's Back up write through here.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Writes text to path (createNew: only when no file is there); false with
// the system's cause. A file it created is removed again when the write
// fails; one that was there is left to the caller.
using TWriteText =
    std::function<bool(const std::string& path, const std::string& text, bool createNew, std::string& cause)>;

// The system's write: through files/Fileio, the error in the system's words.
bool WriteTextFile(const std::string& path, const std::string& text, bool createNew, std::string& cause);

struct TBackupWritten {
  bool Written = false;  // the file is where it was asked for
  std::string KeptAt;    // otherwise, where the data is; empty: nowhere
  std::string Message;   // otherwise, what failed and where the data is
};

// Writes the backup to file through "file.part". When that fails the data
// goes, under the file's name and never over another file, to the first of
// rescueFolders that takes it (the folders that are file's own are left out).
TBackupWritten WriteBackupFile(const std::string& file, const std::string& text,
                               const std::vector<std::string>& rescueFolders, const TWriteText& write);
TBackupWritten WriteBackupFile(const std::string& file, const std::string& text);

// The name a backup is proposed under, from the local time: "BACKUP-20261214-
// 093005.hex" (date, then time), so that backups sort by when they were made.
std::string BackupFileName(std::time_t when);
