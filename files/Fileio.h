// The few file calls that differ between Linux and Windows, behind one face:
// descriptors in binary mode that child processes do not inherit, an
// exclusive lock, a durable replace, a folder's free space, the local time.
#pragma once

#include <ctime>
#include <string>

// -1 with errno set on failure.
int OpenFileForRead(const std::string& path);
// Why the file cannot be opened for reading, in the system's words ("No
// such file or directory", "Permission denied", "Is a directory"); empty
// when it can.
std::string ReadOpenFailure(const std::string& path);
int OpenFileForAppend(const std::string& path);
int CreateNewFile(const std::string& path);  // fails when it exists
int CreateFileForWrite(const std::string& path);  // empties one that exists
// Read and write, created when missing.
int OpenFileForUpdate(const std::string& path);
// Reads or writes as read(2)/write(2), retrying an interrupted call.
long ReadFileBytes(int fd, void* buffer, unsigned long count);
long WriteFileBytes(int fd, const void* data, unsigned long count);
bool CloseFile(int fd);  // false when buffered data could not be written
// Without waiting: false when another open (of this or any process) holds it.
// Released by CloseFile.
bool LockFileExclusive(int fd);
// The same, but the file's bytes stay readable to the other opens (Windows
// locks a byte far past any content instead of the whole file). Released by
// CloseFile, and by the system when the process ends however it ends.
bool LockFileHolder(int fd);
// The file holds text and nothing else.
bool RewriteFile(int fd, const std::string& text);
bool SyncFile(int fd);
// Gives the file the permission bits of another, where the system has them.
void CopyFileMode(int fd, const std::string& from);
// Moves from over to, replacing to in one step.
bool ReplaceFileWith(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// The bytes the user may still write in folder's file system; false when the
// system cannot tell.
bool FreeSpace(const std::string& folder, unsigned long long& bytes);
// The path with links resolved, or the path as given when that fails.
std::string ResolvedPath(const std::string& path);
int CurrentProcessId();
// This computer's name; empty when the system gives none.
std::string HostName();
std::tm LocalTime(std::time_t when);
std::tm UtcTime(std::time_t when);
