// The Intel HEX writer: records of 16 bytes on 16-byte boundaries, a type 04
// record wherever the upper 16 bits of the address change, one end record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex/Hexwriter.h"

namespace {

TEST(HexWriter, RecordsSplitAtSixteenBytesAndAt64KiB) {
  struct Case {
    const char* Name;
    uint32_t Address;
    size_t Count;
    std::vector<std::string> Lines;  // the records' first nine characters: length, offset, type
  };
  const Case cases[] = {
      {"one record", 0x08000000, 16, {":02000004", ":10000000", ":00000001"}},
      {"a short last record", 0x08000000, 20, {":02000004", ":10000000", ":04001000", ":00000001"}},
      {"an unaligned start", 0x08000008, 16, {":02000004", ":08000800", ":08001000", ":00000001"}},
      {"across 64 KiB", 0x0808FFF0, 32, {":02000004", ":10FFF000", ":02000004", ":10000000", ":00000001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HexWriter writer;
    const std::vector<uint8_t> data(c.Count, 0xA5);
    writer.Data(c.Address, data.data(), data.size());
    const std::vector<std::string> lines = writer.Finish();
    ASSERT_EQ(lines.size(), c.Lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 9), c.Lines[i]) << lines[i];
  }
}

TEST(HexWriter, ChecksumsAndTheUpperAddress) {
  HexWriter writer;
  const uint8_t data[2] = {0x01, 0x02};
  writer.Data(0x080A0010, data, 2);
  const std::vector<std::string> lines = writer.Finish();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], ":02000004080AE8");
  EXPECT_EQ(lines[1], ":020010000102EB");
  EXPECT_EQ(lines[2], ":00000001FF");
}

}  // namespace
