// Where the INI file lives.
#pragma once

#include <string>

// The INI file of this run:
//  - the environment variable QMSS_INI, when set, names it (used by `make run`
//    and by the tests, so that the user's own settings stay untouched);
//  - otherwise it lies beside the executable, "<executable path without
//    extension>.INI", when that folder (or an existing INI there) is writable;
//  - otherwise (an installed program, e.g. under /usr/bin or C:\Program
//    Files) in the user's settings folder (UserSettingsFolder), so that the
//    settings written at exit are never lost.
// The executable's own path comes from the system (/proc/self/exe,
// GetModuleFileNameW).
std::string IniFilePath();

// The same for the executable at this path (what the tests give).
std::string IniFilePathFor(const std::string& executable);

// The user's own folder for this program's settings: on Linux
// $XDG_CONFIG_HOME/QMScaleService or ~/.config/QMScaleService, on Windows
// %APPDATA%\QMScaleService. Empty when the environment names no such folder.
std::string UserSettingsFolder();

// The folder of the running executable, without a trailing separator.
std::string ExecutableFolder();

// Whether this user may create files in the folder (false when it does not
// exist).
bool FolderWritable(const std::string& folder);
