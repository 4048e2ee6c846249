// The checksums of an image: CRC-32 and SHA-256 by the one rule of
// core/Imagechecksum.h. The known values were worked out with Python's zlib
// and hashlib over the byte streams the rule gives.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Crc32.h"
#include "core/Imagechecksum.h"
#include "core/Sha256.h"
#include "hex/Hexfile.h"
#include "tests/support/Hexwriter.h"
#include "tests/support/Tempdir.h"

namespace {

struct KnownSum {
  const char* Name;
  std::vector<uint8_t> Bytes;
  uint32_t Crc;
  const char* Sha256;
};

const KnownSum Known[] = {
    {"Digits", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xCBF43926,
     "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
    {"Nothing", {}, 0x00000000, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    // The K7310 image below: main 01 02 03 FF FF 04, then display FF 55.
    {"K7310Stream", {1, 2, 3, 0xFF, 0xFF, 4, 0xFF, 0x55}, 0x23CE8DD8,
     "383233cc2814410d58985bd4df6f596547645ca767bcbdd36f4339932aa6942d"},
    {"MainPart", {1, 2, 3, 0xFF, 0xFF, 4}, 0x383A830E,
     "3971a874d560cd8bae70b58037dcbce6b4795804ee4991cc134810e66f3c039b"},
    {"DisplayPart", {0xFF, 0x55}, 0xC9FC4AF6, "3b92072e48a61c9bb81520696591f08d8be7dd8b1889e933b633af651ddd7643"},
    {"SinglePart", {0xFF, 0xFF, 0xAA}, 0xE4FE5A7B,
     "8503ce0639d602b8e8504d65b6fabadb827dbc8050ebf0c39f290b2a3e1c366e"},
};

const KnownSum& Sum(const std::string& name) {
  for (const KnownSum& k : Known)
    if (name == k.Name) return k;
  throw std::invalid_argument(name);
}

class KnownSumTest : public ::testing::TestWithParam<KnownSum> {};

TEST_P(KnownSumTest, Crc32AndSha256OfTheBytes) {
  const KnownSum& k = GetParam();
  EXPECT_EQ(Crc32(k.Bytes.data(), k.Bytes.size()), k.Crc);
  EXPECT_EQ(Sha256Hex(std::string(k.Bytes.begin(), k.Bytes.end())), k.Sha256);
  // In pieces, as the image is summed part by part.
  const size_t half = k.Bytes.size() / 2;
  EXPECT_EQ(Crc32(k.Bytes.data() + half, k.Bytes.size() - half, Crc32(k.Bytes.data(), half)), k.Crc);
}

std::string SumName(const ::testing::TestParamInfo<KnownSum>& info) { return info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Streams, KnownSumTest, ::testing::ValuesIn(Known), SumName);

class ImageChecksumTest : public ::testing::Test {
 protected:
  std::unique_ptr<HexFile> Image(int32_t size, int32_t base, const std::map<uint32_t, uint8_t>& bytes) {
    const std::string path = Dir.File("image.hex");
    WriteHexFile(path, bytes);
    auto image = std::make_unique<HexFile>(size, base);
    image->Load(path);
    return image;
  }
  TempDir Dir;
};

void ExpectSum(const TImageChecksum& sum, const KnownSum& known) {
  EXPECT_EQ(sum.Crc32, known.Crc) << known.Name;
  EXPECT_EQ(sum.Sha256, known.Sha256) << known.Name;
  EXPECT_EQ(sum.Bytes, static_cast<int64_t>(known.Bytes.size())) << known.Name;
}

// Each processor's part from its range start; a gap is 0xFF, the part ends
// at its last byte that is not 0xFF, a filled 0xFF at the end as an empty
// cell; the parts follow one another without the space between them.
TEST_F(ImageChecksumTest, AK7310ImageIsItsProcessorsPartsEndToEnd) {
  const auto image = Image(0xB0000, 0x08000000,
                           {{0x08000000, 1}, {0x08000001, 2}, {0x08000002, 3}, {0x08000005, 4}, {0x08000006, 0xFF},
                            {0x08080001, 0x55}});
  ExpectSum(ImageChecksum(*image), Sum("K7310Stream"));
  const std::vector<TImageChecksum> parts = ImagePartChecksums(*image);
  ASSERT_EQ(parts.size(), 4u);
  ExpectSum(parts[0], Sum("MainPart"));
  ExpectSum(parts[1], Sum("DisplayPart"));
  ExpectSum(parts[2], Sum("Nothing"));
  ExpectSum(parts[3], Sum("Nothing"));
}

TEST_F(ImageChecksumTest, AnyOtherImageIsOnePartFromItsFirstCell) {
  const auto image = Image(0x100, 0x1000, {{0x1002, 0xAA}});
  ExpectSum(ImageChecksum(*image), Sum("SinglePart"));
  ASSERT_EQ(ImagePartChecksums(*image).size(), 1u);
  ExpectSum(ImagePartChecksums(*image)[0], Sum("SinglePart"));
}

TEST_F(ImageChecksumTest, AnImageWithoutDataSumsNothing) {
  HexFile empty(0xB0000, 0x08000000);
  ExpectSum(ImageChecksum(empty), Sum("Nothing"));
  // Only erased bytes: nothing of a firmware.
  ExpectSum(ImageChecksum(*Image(0xB0000, 0x08000000, {{0x08080000, 0xFF}})), Sum("Nothing"));
}

// A processor's flash read back, its erased end included, sums as its part
// of the file downloaded into it.
TEST(FlashChecksum, AsThePartOfTheImage) {
  ExpectSum(FlashChecksum({1, 2, 3, 0xFF, 0xFF, 4, 0xFF, 0xFF, 0xFF}), Sum("MainPart"));
  ExpectSum(FlashChecksum({0xFF, 0x55, 0xFF}), Sum("DisplayPart"));
  ExpectSum(FlashChecksum(std::vector<uint8_t>(1024, 0xFF)), Sum("Nothing"));
}

TEST(Crc32Text, EightUpperCaseDigits) {
  EXPECT_EQ(Crc32Text(0xCBF43926), "CBF43926");
  EXPECT_EQ(Crc32Text(0x00A0), "000000A0");
}

}  // namespace
