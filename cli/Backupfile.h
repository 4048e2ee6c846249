// The file qmss read writes, checked before the run: not a folder, and room
// in its folder for the largest file the read can give. It is written
// through core/Backupfile.h.
#pragma once

#include <functional>
#include <string>

#include "core/Backupfile.h"

// A folder's free space (files/Fileio's FreeSpace); false when unknown.
using TFreeSpace = std::function<bool(const std::string& folder, unsigned long long& bytes)>;
// Whether file can take a backup of at most bytes: false with a message
// when it names a folder, or when its folder has less room. A free space the
// system cannot tell is no reason to refuse.
bool CheckBackupTarget(const std::string& file, unsigned long long bytes, std::string& error,
                       const TFreeSpace& freeSpace);
bool CheckBackupTarget(const std::string& file, unsigned long long bytes, std::string& error);

