// A K7310 device's flash as a total HEX file: each processor's part at its
// range of the combined image (comm/K7310map.h), as the total hex tool places
// the four parts, so that the download loads the file as any total file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/K7310map.h"

// The bytes of a part up to and including its last byte that is not 0xFF:
// the erased space at the end of a flash holds nothing of the firmware.
size_t UsedFlashLength(const std::vector<uint8_t>& flash);

// The lines of the total HEX file (without line ends) for the parts read;
// an empty part is left out.
std::vector<std::string> BackupHexLines(const std::vector<uint8_t> (&parts)[K7310ProcessorCount]);

// Writes lines to fileName through a temporary file beside it that is renamed
// at the end, so that a run that breaks off leaves no file that looks whole.
// False with a message when it fails (the temporary file is removed).
bool WriteWholeTextFile(const std::string& fileName, const std::vector<std::string>& lines, std::string& error);
