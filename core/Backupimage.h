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

// The size of the total HEX file of parts of these lengths at the most (every
// byte holding data), line ends included: what a read of those bytes needs
// on the disk.
uint64_t BackupHexSizeBound(const std::vector<int64_t>& partLengths);
