// The parts a firmware download moves, as both hosts count them for the whole
// run's figures (TRunMeter): a K7310 image by its processors' ranges in
// programming order, any other image as one part.
#pragma once

#include <cstdint>
#include <vector>

class HexFile;

// The bytes from the processor's range start through its last filled byte
// (K7310Processors), -1 when it holds none.
int32_t ProcessorUsedLength(const HexFile& image, int processor);

// K7310: the bytes of each processor in index order, 0 for one without data;
// otherwise one entry, the data bytes the TRX5170L channel sends.
std::vector<int64_t> DownloadPartUnits(const HexFile& image, bool k7310);
