// Which INI file qmss reads (it never writes one): the desktop app's, so that
// a technician's port and line settings apply to both.
//   1. --ini FILE, then $QMSS_INI;
//   2. QMScaleService.INI beside qmss, then in ../app/ from qmss's folder
//      (the build tree's layout), the first that exists;
//   3. QMScaleService.INI in the user's settings folder ($XDG_CONFIG_HOME or
//      ~/.config, on Windows %APPDATA%, each with QMScaleService\), where an
//      installed desktop app keeps it.
// A file that does not exist gives every key its default.
#pragma once

#include <string>

std::string CliIniPath(const std::string& iniOption);


// Whether an INI file named by hand (--ini) can be read; false with a message.
// A missing one would silently give every key its default.
bool IniReadable(const std::string& path, std::string& error);
