#include "core/Runparts.h"

#include <algorithm>

#include "comm/Commswdl5170.h"
#include "comm/K7310map.h"
#include "hex/Hexfile.h"

int32_t ProcessorUsedLength(const HexFile& image, int processor) {
  const K7310Processor& range = K7310Processors[processor];
  return image.BlockLength(range.RangeStart, range.RangeSize);
}

std::vector<int64_t> DownloadPartUnits(const HexFile& image, bool k7310) {
  std::vector<int64_t> units;
  if (!k7310) {
    // The bytes the channel sends and counts, not the image's extent.
    units.push_back(CmSwDl5170::DataBytes(image));
    return units;
  }
  for (int p = 0; p < K7310ProcessorCount; ++p) units.push_back(std::max<int32_t>(ProcessorUsedLength(image, p), 0));
  return units;
}
