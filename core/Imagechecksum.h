// The checksums of a firmware image that technicians and contract
// manufacturers compare: CRC-32 (core/Crc32.h) and SHA-256 of the image's
// data bytes, by one rule:
//
// - The image is cut into parts. A K7310 combined image (K7310ImageSize cells
//   at K7310FlashBase) has one part per processor, its range in the combined
//   image (comm/K7310map.h: Main processor from 0x08000000, Display from
//   0x08080000, Loadcell communication from 0x08090000, Ethernet from
//   0x080A0000). Any other image is one part from its first cell: the
//   TRX5170L image from 0x000E0000, with its checksum stamped in as it goes to
//   the device; a single part read for the total hex tool.
// - A part's bytes run from its first address through its last byte that is
//   not 0xFF; an empty cell counts as 0xFF, the erased flash it leaves. A part
//   without such a byte adds nothing.
// - The checksums are taken over the parts' bytes one after the other, in
//   the parts' order.
//
// So a total file has the checksums of its four part binaries laid end to
// end, gaps filled with 0xFF and the erased end of each left out; and a
// processor's flash read back from the device gives the same figures as its
// part of the file that was downloaded into it (FlashChecksum).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HexFile;

struct TImageChecksum {
  uint32_t Crc32 = 0;
  std::string Sha256;  // 64 lower-case hex digits
  int64_t Bytes = 0;   // the bytes counted
};

// The whole image.
TImageChecksum ImageChecksum(const HexFile& image);
// Each part of the image in its order (a K7310 combined image: its four
// processors, one without data with Bytes 0); one entry for any other image.
std::vector<TImageChecksum> ImagePartChecksums(const HexFile& image);
// A processor's flash as read from its first address: the same rule as its
// part of an image.
TImageChecksum FlashChecksum(const std::vector<uint8_t>& flash);

// As the view, the log and qmss show a CRC-32: 8 upper-case hex digits.
std::string Crc32Text(uint32_t crc);
