// An independent, widely used boot-loader client programs and verifies the
// simulated main processor: proof that the simulator speaks the real
// protocol and not only our own reading of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

#include "sim/Simk7310.h"
#include "tests/support/Tempdir.h"

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs stm32flash with the arguments on the simulator's line; whether it
// succeeded, and what it printed into log.
bool Stm32flashRun(const SimK7310& sim, const std::string& args, const fs::path& dir, std::string& log) {
  // A pty cannot keep the parity bit and stm32flash checks its settings
  // after setting them, so the line runs 8N1 here.
  const fs::path logFile = dir / "log.txt";
  const std::string command =
      "stm32flash -m 8n1 -b 115200 " + args + " " + sim.SlavePath() + " >" + logFile.string() + " 2>&1";
  const int status = std::system(command.c_str());
  const std::vector<uint8_t> text = ReadFile(logFile);
  log.append(text.begin(), text.end());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Unpaced, and paced at the line's 115200 baud.
class Stm32flash : public ::testing::TestWithParam<bool> {};

TEST_P(Stm32flash, ProgramsAndVerifiesTheMainProcessor) {
  if (!OnPath("stm32flash")) GTEST_SKIP() << "stm32flash is not installed (Debian package stm32flash)";
  const TempDir folder;
  const fs::path dir = folder.Folder();

  // 5 KiB and a bit: three pages, the last one partly used.
  std::vector<uint8_t> image(5 * 1024 + 100);
  std::mt19937 random(20240611);
  for (uint8_t& b : image) b = static_cast<uint8_t>(random());
  fs::path file = dir / "rnd.bin";
  WriteFile(file, image);

  SimOptions options;
  options.Awake = true;  // stm32flash knows nothing of the wake-up word
  options.Pace = GetParam();
  SimK7310 sim(options);
  std::string error;
  ASSERT_TRUE(sim.Start(error)) << error;

  std::string log;
  ASSERT_TRUE(Stm32flashRun(sim, "-w " + file.string() + " -v -S 0x08000000", dir, log)) << log;
  sim.Stop();

  std::vector<uint8_t> flash = sim.Flash(SimK7310::Main);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin())) << log;
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<ptrdiff_t>(image.size()), flash.end(),
                          [](uint8_t b) { return b == 0xFF; }));
  SimK7310Counts counts = sim.Counts(SimK7310::Main);
  EXPECT_GE(counts.PagesErased, 3);
  EXPECT_GE(counts.Writes, 21);
  EXPECT_GE(counts.Reads, 1);
  EXPECT_EQ(counts.Rejected, 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Pacing, Stm32flash, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Paced" : "Unpaced"; });

// Beside the flash, the boot loader reaches RAM (written and read back),
// the option bytes and the system memory, as stm32flash expects of the part
// the main processor says it is.
TEST(Stm32flashMemories, RamOptionBytesAndSystemMemoryAreRead) {
  if (!OnPath("stm32flash")) GTEST_SKIP() << "stm32flash is not installed (Debian package stm32flash)";
  const TempDir folder;
  const fs::path dir = folder.Folder();
  std::vector<uint8_t> pattern(600);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 13 + 7);
  WriteFile(dir / "ram.bin", pattern);
  SimOptions options;
  options.Awake = true;
  SimK7310 sim(options);
  std::string error;
  ASSERT_TRUE(sim.Start(error)) << error;

  std::string log;
  EXPECT_TRUE(Stm32flashRun(sim, "-w " + (dir / "ram.bin").string() + " -v -S 0x20000800", dir, log)) << log;
  EXPECT_TRUE(Stm32flashRun(sim, "-r " + (dir / "ram-back.bin").string() + " -S 0x20000800:600", dir, log)) << log;
  EXPECT_EQ(ReadFile(dir / "ram-back.bin"), pattern);
  EXPECT_TRUE(Stm32flashRun(sim, "-r " + (dir / "option.bin").string() + " -S 0x1FFFF800:16", dir, log)) << log;
  EXPECT_EQ(ReadFile(dir / "option.bin"),
            (std::vector<uint8_t>{0xA5, 0x5A, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                                  0xFF, 0x00}));
  EXPECT_TRUE(Stm32flashRun(sim, "-r " + (dir / "system.bin").string() + " -S 0x1FFFF000:2048", dir, log)) << log;
  EXPECT_EQ(ReadFile(dir / "system.bin").size(), 2048u);
  sim.Stop();
  std::vector<uint8_t> flash = sim.Flash(SimK7310::Main);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; })) << log;
  EXPECT_EQ(sim.Counts(SimK7310::Main).Rejected, 0) << log;
}

// A read-protected part refuses stm32flash's erase and write, and its reads:
// the flash keeps what it held.
TEST(Stm32flashMemories, AProtectedPartCannotBeWrittenOrRead) {
  if (!OnPath("stm32flash")) GTEST_SKIP() << "stm32flash is not installed (Debian package stm32flash)";
  const TempDir folder;
  const fs::path dir = folder.Folder();
  WriteFile(dir / "old.bin", std::vector<uint8_t>(4096, 0x5A));
  WriteFile(dir / "new.bin", std::vector<uint8_t>(3000, 0x00));
  SimOptions options;
  options.Awake = true;
  options.ReadProtected = true;
  options.ImageFile = (dir / "old.bin").string();
  SimK7310 sim(options);
  std::string error;
  ASSERT_TRUE(sim.Start(error)) << error;

  std::string log;
  EXPECT_FALSE(Stm32flashRun(sim, "-w " + (dir / "new.bin").string() + " -v", dir, log)) << log;
  EXPECT_FALSE(Stm32flashRun(sim, "-e 0 -w " + (dir / "new.bin").string(), dir, log)) << log;
  EXPECT_FALSE(Stm32flashRun(sim, "-r " + (dir / "ram.bin").string() + " -S 0x20000000:16", dir, log)) << log;
  sim.Stop();
  std::vector<uint8_t> flash = sim.Flash(SimK7310::Main);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 4096, [](uint8_t b) { return b == 0x5A; })) << log;
  SimK7310Counts counts = sim.Counts(SimK7310::Main);
  EXPECT_EQ(counts.Writes, 0);
  EXPECT_EQ(counts.PagesErased, 0);
  EXPECT_EQ(counts.Reads, 0);
}

}  // namespace
