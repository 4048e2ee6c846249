// The room a backup needs: no file of parts of those lengths is larger than
// the size bound, and one of whole records of data is exactly as large.
#include <gtest/gtest.h>

#include <random>

#include "core/Backupimage.h"

namespace {

TEST(BackupImage, NoBackupIsLargerThanItsSizeBound) {
  std::mt19937 random(5);
  struct Case {
    std::vector<int64_t> Lengths;
  };
  const Case cases[] = {
      {{0x913, 0, 0, 0}}, {{0x10000, 0x123, 0x80, 0x101}}, {{0x80000, 0x10000, 0x10000, 0x10000}}, {{0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> parts[K7310ProcessorCount];
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      parts[p].resize(static_cast<size_t>(c.Lengths[static_cast<size_t>(p)]));
      for (uint8_t& b : parts[p]) b = static_cast<uint8_t>(random() % 0xFF);  // never 0xFF: all of it is data
    }
    uint64_t size = 0;
    for (const std::string& line : BackupHexLines(parts)) size += line.size() + 2;
    const uint64_t bound = BackupHexSizeBound(c.Lengths);
    bool wholeRecords = true;
    for (int64_t length : c.Lengths) wholeRecords = wholeRecords && length % 16 == 0;
    if (wholeRecords)
      EXPECT_EQ(bound, size) << c.Lengths[0];
    else
      EXPECT_GE(bound, size) << c.Lengths[0];
  }
}

}  // namespace
