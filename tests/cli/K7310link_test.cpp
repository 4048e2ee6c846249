// What qmss does where the K7310 link decides that a run must not go on, or
// must not be believed, against `qmss sim k7310`: a route that falls back
// before the display's part (the main processor answers in its place) ends
// the run with the main processor untouched; a device that refuses Read
// Memory is named as read-protected; a backup read through flipped bits is
// the flash. Each on small images; the simulator's dump is the judge.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"

namespace {

constexpr uint32_t Slots[4] = {0x08000000, 0x08080000, 0x08090000, 0x080A0000};
constexpr size_t FlashSizes[4] = {0x80000, 0x10000, 0x10000, 0x10000};

class K7310Link : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
    Main = SeededBytes(0x900, 70);
    Display = SeededBytes(0x300, 71);
  }

  // The simulator's flash: the main processor holds its program, the others are erased.
  std::string FlashImage() const {
    std::string image;
    for (int n = 0; n < 4; ++n) {
      std::string flash(FlashSizes[n], '\xFF');
      if (n == 0) std::copy(Main.begin(), Main.end(), flash.begin());
      image += flash;
    }
    return Dir.Write("flash.bin", image);
  }

  QJsonObject Processor(const std::string& dump, const char* name) const {
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(Dir.Read(dump + "/summary.json"))).object();
    return summary["processors"].toObject()[name].toObject();
  }

  TCliFolder Dir;
  std::vector<uint8_t> Main;
  std::vector<uint8_t> Display;
};

// The main processor's program runs and its boot loader is awake; the route
// to the display falls back after 50 ms of silence, before the display's
// connect. A file with display data only: the run fails with the cause, and
// not a byte of the main processor changes.
TEST_F(K7310Link, ADisplayPartWhoseRouteFallsBackNeverReachesTheMainProcessor) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--awake", "--route-fallback-ms", "50", "--image", FlashImage(), "--dump",
                              Dir.Path("dump")}))
      << sim.Error();
  const std::string file = Dir.Write("display.hex", PartFile(Display, Slots[1]));
  const TQmssResult r = Dir.Run({"download", "k7310", file, "-p", sim.Port(), "--baud", "115200"});
  ASSERT_EQ(sim.Stop(), 0);
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  const std::string cause = "Route to Display did not hold: the main processor answered";
  EXPECT_NE(r.Err.find("qmss download: " + cause), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("every part verified"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("incomplete firmware"), std::string::npos) << "nothing was erased: " << r.Err;
  const std::string log = Dir.Read("LOG.TXT");
  EXPECT_NE(log.find(cause + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("display.hex, " + sim.Port() + ": failed: " + cause), std::string::npos) << log;

  std::string mainFlash(FlashSizes[0], '\xFF');
  std::copy(Main.begin(), Main.end(), mainFlash.begin());
  EXPECT_TRUE(Dir.Read("dump/main.bin") == mainFlash) << "the main processor's flash changed";
  for (const char* name : {"main", "display"}) {
    SCOPED_TRACE(name);
    const QJsonObject p = Processor("dump", name);
    EXPECT_EQ(p["writes"].toInt(), 0);
    EXPECT_EQ(p["pages_erased"].toInt(), 0);
    EXPECT_FALSE(p["commands"].toObject().contains("0x43")) << "Erase sent";
    EXPECT_FALSE(p["commands"].toObject().contains("0x31")) << "Write Memory sent";
  }
}

// A device that refuses Read Memory: the download names read protection and
// exits 7 instead of running to its time-out.
TEST_F(K7310Link, ADownloadIntoAReadProtectedDeviceNamesTheProtection) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--awake", "--read-protected"})) << sim.Error();
  const std::string file = Dir.Write("main.hex", PartFile(Main, Slots[0]));
  const TQmssResult r = Dir.Run({"download", "k7310", file, "-p", sim.Port(), "--baud", "115200", "--json"});
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(r.ExitCode, 7) << r.Err;
  EXPECT_NE(r.Err.find("(read protection): Main processor refused"), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("\"exit_code\":7"), std::string::npos) << r.Out;
}

// A backup through flipped bits in one answer of fifty: every block is
// taken once two reads agree, so the file is the flash, erased tail left out.
TEST_F(K7310Link, ABackupThroughFlippedBitsIsTheFlash) {
  std::string image;
  for (int n = 0; n < 4; ++n) {
    std::string flash(FlashSizes[n], '\xFF');
    if (n == 1) std::copy(Display.begin(), Display.end(), flash.begin());
    image += flash;
  }
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--image", Dir.Write("flash.bin", image), "--seed", "7", "--bitflip", "0.02",
                              "--dump", Dir.Path("dump")}))
      << sim.Error();
  const TQmssResult r = Dir.Run(
      {"read", "k7310", "-p", sim.Port(), "--baud", "115200", "--processors", "display", "-o", "backup.hex"}, 120000);
  ASSERT_EQ(sim.Stop(), 0);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(Dir.Read("dump/summary.json"))).object();
  EXPECT_GT(summary["faults"].toObject()["bitflip"].toObject()["injected"].toInt(), 0);
  // The backup's data, byte for byte.
  std::map<uint32_t, uint8_t> want;
  for (size_t i = 0; i < Display.size(); ++i) want[Slots[1] + static_cast<uint32_t>(i)] = Display[i];
  std::map<uint32_t, uint8_t> got;
  const std::string text = Dir.Read("backup.hex");
  uint32_t upper = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const uint8_t type = byte(3);
    if (type == 0x04) upper = (uint32_t{byte(4)} << 8) | byte(5);
    if (type != 0x00) continue;
    const uint32_t offset = (uint32_t{byte(1)} << 8) | byte(2);
    for (uint8_t i = 0; i < byte(0); ++i) got[(upper << 16) + offset + i] = byte(4 + i);
  }
  EXPECT_TRUE(got == want) << got.size() << " bytes against " << want.size();
}

}  // namespace
