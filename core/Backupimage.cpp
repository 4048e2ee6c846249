#include "core/Backupimage.h"

#include "hex/Hexwriter.h"

size_t UsedFlashLength(const std::vector<uint8_t>& flash) {
  size_t used = flash.size();
  while (used > 0 && flash[used - 1] == 0xFF) --used;
  return used;
}

std::vector<std::string> BackupHexLines(const std::vector<uint8_t> (&parts)[K7310ProcessorCount]) {
  HexWriter writer;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const size_t used = UsedFlashLength(parts[p]);
    if (used > 0) writer.Data(static_cast<uint32_t>(K7310Processors[p].RangeStart), parts[p].data(), used);
  }
  return writer.Finish();
}

uint64_t BackupHexSizeBound(const std::vector<int64_t>& partLengths) {
  // ":10AAAA00" + 32 digits + checksum + CR LF; ":02000004UUUUCC" CR LF before
  // each 64 KiB (a part starts on one); ":00000001FF" CR LF at the end.
  constexpr uint64_t DataLine = 45, LinearLine = 17, EndLine = 13, Segment = 0x10000;
  uint64_t size = EndLine;
  for (const int64_t length : partLengths) {
    if (length <= 0) continue;
    const auto bytes = static_cast<uint64_t>(length);
    size += (bytes + HexWriter::RecordBytes - 1) / HexWriter::RecordBytes * DataLine +
            ((bytes + Segment - 1) / Segment) * LinearLine;
  }
  return size;
}
