// qmss info for each image shape: the figures it prints and the binary --bin
// writes, against what the file holds worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/Crc32.h"
#include "core/Imagechecksum.h"
#include "core/Sha256.h"
#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"

namespace {

struct InfoCase {
  const char* Name;
  const char* Image;  // --image, nullptr for the default
  uint32_t Base;
  uint32_t Size;
  std::vector<HexChunk> Chunks;
  int DamagedLine;              // 0: none
  std::vector<std::string> Lines;  // lines stdout must hold besides the common ones
  int Exit = 0;                    // 3 when the load report shows problems
};

// Formats a value as 0x followed by eight uppercase, zero-padded hex digits, so 0xF7FFC prints as
// 0x000F7FFC; the ten characters and terminator fit the 16-byte buffer.
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Counts newline characters only, so with CR LF endings each record adds one; this count stands in
// for the "records:" figure.
size_t CountLines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The bytes the image's checksums are taken over, from the binary worked
// out here: a K7310 image's four processor ranges one after the other, any
// other image whole, each without its erased (0xFF) end.
std::string ChecksumStream(const std::vector<uint8_t>& binary, bool k7310) {
  // The four K7310 ranges are 0x80000 bytes, then three ranges of 0x10000 each, and together they
  // cover the 0xB0000 cells of that image.
  const std::vector<std::pair<size_t, size_t>> ranges =
      k7310 ? std::vector<std::pair<size_t, size_t>>{{0, 0x80000}, {0x80000, 0x10000}, {0x90000, 0x10000},
                                                      {0xA0000, 0x10000}}
            : std::vector<std::pair<size_t, size_t>>{{0, binary.size()}};
  std::string stream;
  for (const auto& [start, size] : ranges) {
    // Clamping both ends to the binary's size keeps a short binary from being read past its end; a
    // 0x310-byte binary gives a 0x310-byte first part and empty parts after it.
    std::string part(binary.begin() + std::min(start, binary.size()),
                     binary.begin() + std::min(start + size, binary.size()));
    while (!part.empty() && static_cast<uint8_t>(part.back()) == 0xFF) part.pop_back();
    stream += part;
  }
  return stream;
}

std::vector<InfoCase> Cases() {
  std::vector<InfoCase> cases;
  // Used lengths count from each range's start to its last data byte: 0x310 is 784, 0x120 is 288,
  // 0x10 + 0x40 is 80, and data ending at 0x080B0000 fills the whole Ethernet range (65536).
  cases.push_back({"K7310TotalWithAllFourProcessors",
                   nullptr,
                   0x08000000,
                   0xB0000,
                   {{0x08000000, SeededBytes(0x310, 1)},
                    {0x08080000, SeededBytes(0x120, 2)},
                    {0x08090010, SeededBytes(0x40, 3)},
                    {0x080AFFF0, SeededBytes(0x10, 4)}},
                   0,
                   {"image: k7310, 0xB0000 cells at 0x08000000", "used Main processor: 784 (from 0x08000000)",
                    "used Display: 288 (from 0x08080000)", "used Loadcell communication: 80 (from 0x08090000)",
                    "used Ethernet: 65536 (from 0x080A0000)", "load report: clean"}});
  // Data at offset 0x100 for 0x20 bytes gives a used length of 0x120 (288); ranges with no data
  // report -1.
  cases.push_back({"K7310WithoutEthernetData",
                   "k7310",
                   0x08000000,
                   0xB0000,
                   {{0x08000100, SeededBytes(0x20, 5)}},
                   0,
                   {"used Main processor: 288 (from 0x08000000)", "used Display: -1 (from 0x08080000)",
                    "used Ethernet: -1 (from 0x080A0000)"}});
  // This case's base of 0x000E0000 is what the test uses to expect a stamped checksum line and
  // four extra filled bytes.
  cases.push_back({"Trx5170lStampsItsChecksum",
                   "trx5170l",
                   0x000E0000,
                   0x20000,
                   {{0x000E0000, SeededBytes(0x100, 6)}, {0x000F0000, SeededBytes(0x30, 7)}},
                   0,
                   {"image: trx5170l, 0x20000 cells at 0x000E0000", "load report: clean"}});
  // Of the 0x20 bytes at 0x0807FFF0, 16 land inside the image and 16 run past 0x08080000, so the
  // load report fails and exit 3 is expected.
  cases.push_back({"MainLeavesOutWhatLiesPastIt",
                   "main",
                   0x08000000,
                   0x80000,
                   {{0x0807FFF0, SeededBytes(0x20, 8)}},
                   0,
                   {"image: main, 0x80000 cells at 0x08000000",
                    "  16 data bytes lie outside the image (0x08080000 to 0x0808000F) and were left out"},
                   3});
  cases.push_back({"PartWithADamagedRecord",
                   "part",
                   0x08000000,
                   0x10000,
                   {{0x08000000, SeededBytes(0x50, 9)}},
                   3,
                   {"image: part, 0x10000 cells at 0x08000000",
                    "  1 record with a wrong checksum or malformed fields (line 3)"},
                   3});
  return cases;
}

class Info : public ::testing::TestWithParam<InfoCase> {};

// Each case writes a HEX file, runs info once as text and once as JSON, then compares every figure
// and the written binary with values worked out here.
TEST_P(Info, FiguresAndBinary) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  const InfoCase& c = GetParam();
  TCliFolder dir;
  std::string text = IntelHex(c.Chunks);
  if (c.DamagedLine) text = DamageChecksum(text, c.DamagedLine);
  const std::string file = dir.Write("image.hex", text);
  std::vector<std::string> args = {"info", file, "--bin", "out.bin"};
  // Without --image the program picks its default, which the first case expects to be k7310.
  if (c.Image) args.insert(args.end(), {"--image", c.Image});

  const TQmssResult r = dir.Run(args);
  // The figures and the binary come all the same.
  ASSERT_EQ(r.ExitCode, c.Exit) << r.Err;
  // An exit of 3 must come with the problem message on stderr, not just the code.
  if (c.Exit == 3) {
    EXPECT_NE(r.Err.find("the load report shows problems"), std::string::npos) << r.Err;
  }

  std::vector<uint8_t> want = ImageBinary(c.Chunks, c.Base, c.Size);
  // Only the trx5170l case uses this base, so the base alone selects the stamped binary.
  const bool trx = c.Base == 0x000E0000;
  if (trx) want = TrxStamped(want);
  // Filled bytes are chunk bytes inside [Base, Base + Size); in MainLeavesOutWhatLiesPastIt that
  // is 16 of 32.
  size_t filled = 0;
  for (const HexChunk& chunk : c.Chunks)
    for (size_t i = 0; i < chunk.Data.size(); ++i)
      filled += chunk.Address + i >= c.Base && chunk.Address + i < c.Base + c.Size;
  // The four bytes of the stamped checksum count as filled too.
  if (trx) filled += 4;

  std::vector<std::string> lines = c.Lines;
  lines.push_back("file: " + file);
  lines.push_back("records: " + std::to_string(CountLines(text)));
  lines.push_back("used length: " + std::to_string(want.size()));
  lines.push_back("filled bytes: " + std::to_string(filled));
  // The expected checksum is taken over the unstamped binary, before the checksum bytes are
  // written into it.
  if (trx) lines.push_back("checksum: " + Hex8(TrxChecksum(ImageBinary(c.Chunks, c.Base, c.Size))) + " at 0xF7FFC");
  // Both base and size are checked, because the main image shares the K7310 base and is
  // checksummed whole.
  const std::string stream = ChecksumStream(want, c.Base == 0x08000000 && c.Size == 0xB0000);
  lines.push_back("image CRC-32: " + Crc32Text(Crc32(stream.data(), stream.size())));
  lines.push_back("image SHA-256: " + Sha256Hex(stream));
  // Requiring the trailing newline means an expected line cannot match merely the start of a
  // longer printed line.
  for (const std::string& line : lines) EXPECT_NE(r.Out.find(line + "\n"), std::string::npos) << line << "\nin:\n" << r.Out;
  // The JSON object carries the same checksums.
  args.push_back("--json");
  // The same arguments plus --json, so the JSON checksums must match the stream that was worked
  // out for the text run.
  const TQmssResult json = dir.Run(args);
  for (const std::string& field :
       {"\"image_crc32\":\"" + Crc32Text(Crc32(stream.data(), stream.size())) + "\"",
        "\"image_sha256\":\"" + Sha256Hex(stream) + "\""})
    EXPECT_NE(json.Out.find(field), std::string::npos) << field << "\nin:\n" << json.Out;

  const std::string got = dir.Read("out.bin");
  const std::string wanted(want.begin(), want.end());
  EXPECT_TRUE(got == wanted) << FirstDifference(got, wanted);
}

// Each instance is named by its case's Name, so failures read as the image shape.
INSTANTIATE_TEST_SUITE_P(Shapes, Info, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<InfoCase>& p) { return std::string(p.param.Name); });

TEST(InfoFile, WithoutDataFailsWithExitThree) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  TCliFolder dir;
  // Only an end record, and data only outside the image: a clean load report
  // in the first case, yet nothing to download in either.
  for (const std::string& text : {std::string(":00000001FF\r\n"), IntelHex({{0x09000000, SeededBytes(0x10, 1)}})}) {
    // Both inputs must end with exit 3 and the no-data message, even when the first one's load
    // report has no problems.
    const TQmssResult r = dir.Run({"info", dir.Write("empty.hex", text)});
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_NE(r.Err.find("holds no data for the k7310 image"), std::string::npos) << r.Err;
    // No figures of an image that is not there, and no clean report before it.
    EXPECT_EQ(r.Out.find("used length"), std::string::npos) << r.Out;
    // No -1 may appear, meaning no per-processor figures are printed for a missing image.
    EXPECT_EQ(r.Out.find("-1"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("load report: clean"), std::string::npos) << r.Out;
    // The record count is still printed before the failure.
    EXPECT_NE(r.Out.find("records: "), std::string::npos) << r.Out;
  }
}

// A HEX file whose lines end in CR alone (saved on another system) is the
// same image as with CR LF: not one long record of nothing, reported clean.
TEST(InfoFile, LinesEndingInCrAloneGiveTheSameImageAsCrLf) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  TCliFolder dir;
  // The first chunk is 0x230 bytes, which is the 560 expected for the main processor.
  const std::string crlf = IntelHex({{0x08000000, SeededBytes(0x230, 11)}, {0x08080000, SeededBytes(0x40, 12)}});
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  std::string cr;
  for (size_t i = 0; i < crlf.size(); ++i)
    if (!(crlf[i] == '\n' && i > 0 && crlf[i - 1] == '\r')) cr += crlf[i];
  ASSERT_EQ(cr.find('\n'), std::string::npos);

  const TQmssResult a = dir.Run({"info", dir.Write("crlf.hex", crlf), "--bin", "crlf.bin"});
  const TQmssResult b = dir.Run({"info", dir.Write("cr.hex", cr), "--bin", "cr.bin"});
  ASSERT_EQ(a.ExitCode, 0) << a.Err;
  EXPECT_EQ(b.ExitCode, 0) << b.Err;
  // The file line differs between the two runs because the paths differ, so it is cut out before
  // the outputs are compared.
  auto withoutFileLine = [](const std::string& out) {
    const size_t at = out.find("file: ");
    // Removes from "file: " through its newline and keeps the rest of the output.
    return at == std::string::npos ? out : out.substr(0, at) + out.substr(out.find('\n', at) + 1);
  };
  EXPECT_EQ(withoutFileLine(b.Out), withoutFileLine(a.Out));
  EXPECT_NE(b.Out.find("used Main processor: 560 (from 0x08000000)\n"), std::string::npos) << b.Out;
  const std::string image = dir.Read("crlf.bin");
  EXPECT_FALSE(image.empty());
  EXPECT_TRUE(dir.Read("cr.bin") == image) << FirstDifference(dir.Read("cr.bin"), image);
}

TEST(InfoFile, ThatCannotBeReadIsAUsageErrorAndWritesNoBinary) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  TCliFolder dir;
  // A file that cannot be read must give exit 2, name the file on stderr, and leave no binary
  // behind.
  const TQmssResult r = dir.Run({"info", dir.Path("missing.hex"), "--bin", "out.bin"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Err.find("missing.hex"), std::string::npos) << r.Err;
  EXPECT_FALSE(dir.Exists("out.bin"));
}

}  // namespace
