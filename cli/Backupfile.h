// The file qmss read writes: checked before the run (not a folder, and room
// in its folder for the largest file the read can give), written under a
// temporary name and renamed at the end, so that a run that breaks off
// leaves no file that looks whole. When the write fails anyway (the disk
// filled up during the run), the data read is not lost: the temporary file is
// left when it is whole, else a copy goes to another folder, and the message
// says where and why.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A folder's free space (files/Fileio's FreeSpace); false when unknown.
using TFreeSpace = std::function<bool(const std::string& folder, unsigned long long& bytes)>;
// Writes text to path (createNew: only when no file is there); false with
// the system's cause. A file it created is removed again when the write
// fails; one that was there is left to the caller.
using TWriteText =
    std::function<bool(const std::string& path, const std::string& text, bool createNew, std::string& cause)>;

// Whether file can take a backup of at most bytes: false with a message
// when it names a folder, or when its folder has less room. A free space the
// system cannot tell is no reason to refuse.
bool CheckBackupTarget(const std::string& file, unsigned long long bytes, std::string& error,
                       const TFreeSpace& freeSpace);
bool CheckBackupTarget(const std::string& file, unsigned long long bytes, std::string& error);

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
