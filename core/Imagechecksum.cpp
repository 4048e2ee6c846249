/*
 * Computes CRC-32 and SHA-256 figures for a hex image, either over all its parts together or part
 * by part, and for a processor's flash read back. PartRanges picks the parts and AddPart feeds one
 * part's trimmed bytes into a running CRC and hash. ImageChecksum carries one CRC and hash across
 * every part, while ImagePartChecksums starts fresh ones for each part.
 */
#include "core/Imagechecksum.h"

#include <algorithm>
#include <cstdio>

#include "comm/K7310map.h"
#include "core/Backupimage.h"
#include "core/Crc32.h"
#include "core/Sha256.h"
#include "hex/Hexfile.h"

namespace {

struct TPartRange {
  int32_t Start;  // address of its first cell
  int32_t Cells;
};

std::vector<TPartRange> PartRanges(const HexFile& image) {
  std::vector<TPartRange> parts;
  // Only an image that exactly fills the combined K7310 layout is split per processor.
  if (image.BaseAddress() == K7310FlashBase && image.Size() == K7310ImageSize) {
    for (const K7310Processor& p : K7310Processors) parts.push_back({p.RangeStart, p.RangeSize});
  } else {
    parts.push_back({image.BaseAddress(), image.Size()});
  }
  return parts;
}

// Sums one part's bytes, continuing crc and sha.
int64_t AddPart(const HexFile& image, const TPartRange& part, uint32_t& crc, TSha256& sha) {
  // A negative length is taken as 0, so that part adds nothing.
  int32_t used = std::max(image.BlockLength(part.Start, part.Cells), 0);
  // A filled 0xFF at the end is erased flash as much as an empty cell.
  while (used > 0 && image.ByteAt(part.Start + used - 1) == 0xFF) --used;
  uint8_t chunk[4096];
  // Reads in chunks of 4096 bytes: a used length of 5000 is hashed as 4096 bytes, then 904.
  for (int32_t at = 0; at < used;) {
    const int32_t n = std::min<int32_t>(used - at, static_cast<int32_t>(sizeof chunk));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t v = image.ByteAt(part.Start + at + k);
      // A negative ByteAt is an empty cell inside the used span, and it is hashed as 0xFF.
      chunk[k] = static_cast<uint8_t>(v < 0 ? 0xFF : v);
    }
    crc = Crc32(chunk, static_cast<size_t>(n), crc);
    sha.Add(chunk, static_cast<size_t>(n));
    at += n;
  }
  return used;
}

}  // namespace

TImageChecksum ImageChecksum(const HexFile& image) {
  TImageChecksum sum;
  TSha256 sha;
  for (const TPartRange& part : PartRanges(image)) sum.Bytes += AddPart(image, part, sum.Crc32, sha);
  sum.Sha256 = sha.HexDigest();
  return sum;
}

std::vector<TImageChecksum> ImagePartChecksums(const HexFile& image) {
  std::vector<TImageChecksum> sums;
  for (const TPartRange& part : PartRanges(image)) {
    TImageChecksum sum;
    TSha256 sha;
    sum.Bytes = AddPart(image, part, sum.Crc32, sha);
    sum.Sha256 = sha.HexDigest();
    sums.push_back(sum);
  }
  return sums;
}

TImageChecksum FlashChecksum(const std::vector<uint8_t>& flash) {
  TImageChecksum sum;
  const size_t used = UsedFlashLength(flash);
  sum.Crc32 = Crc32(flash.data(), used);
  TSha256 sha;
  sha.Add(flash.data(), used);
  sum.Sha256 = sha.HexDigest();
  sum.Bytes = static_cast<int64_t>(used);
  return sum;
}

std::string Crc32Text(uint32_t crc) {
  char text[12];
  // Zero-padded, so 0x1A2B prints as "00001A2B".
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
  return text;
}
