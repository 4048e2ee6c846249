// Why a file chosen with Open is not loaded, each said in the error box the
// views use ("Error", error icon, OK): a file that cannot be opened, an empty
// file, a file that is not Intel HEX. Each returns true when it refused the
// file (and said why); the operation keeps the file it had.
#pragma once

#include <string>
#include <vector>

class HexFile;

// "Could not open file", then the path and the system's cause.
bool RefuseUnreadableFile(const std::string& fileName);
// "<name> is empty", or "<name> is not an Intel HEX file (line 1:
// "These are release notes.")" for a file in which no line is a record.
bool RefuseNonHexFile(const HexFile& image, const std::string& fileName);
// "<name> is empty" for a text file of blank lines or none.
bool RefuseEmptyTextFile(const std::vector<std::string>& lines, const std::string& fileName);
