// qmss identify, read, verify and params diff against the simulated devices
// run as `qmss sim`: what they report, the files they write, and, from the
// simulators' dumps and command counts, that none of them erased or wrote
// anything and that each K7310 run ended with the final reboot.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"

namespace {

const char* const Units[4] = {"main", "display", "lccomm", "ethernet"};

// A HEX file as the tests read it, without the program's code: every data
// byte at its absolute address, and whether the form is the one a backup
// must have (CR LF line ends, data records of 16 bytes on 16-byte
// boundaries, one end record last).
struct TParsedHex {
  std::map<uint32_t, uint8_t> Bytes;
  bool CrLf = true;
  bool SixteenByteRecords = true;
  int EndRecords = 0;
  bool EndIsLast = false;
  int LinearRecords = 0;
};

TParsedHex ParseHex(const std::string& text) {
  TParsedHex hex;
  uint32_t upper = 0;
  size_t at = 0;
  std::string lastType;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.back() != '\r') hex.CrLf = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const uint8_t count = byte(0);
    const uint32_t offset = (uint32_t{byte(1)} << 8) | byte(2);
    const uint8_t type = byte(3);
    hex.EndIsLast = false;
    if (type == 0x04) {
      upper = (uint32_t{byte(4)} << 8) | byte(5);
      ++hex.LinearRecords;
    } else if (type == 0x01) {
      ++hex.EndRecords;
      hex.EndIsLast = true;
    } else if (type == 0x00) {
      if (offset % 16 != 0) hex.SixteenByteRecords = false;
      for (uint8_t i = 0; i < count; ++i) hex.Bytes[(upper << 16) + offset + i] = byte(4 + i);
    }
  }
  return hex;
}

class Inspect : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
    // The main part crosses a 256-byte block and ends in 0xFF bytes that a
    // backup leaves out; the display part has 0xFF bytes inside it.
    Parts[0] = SeededBytes(0x913, 80);
    Parts[0].insert(Parts[0].end(), 5, 0xFF);
    Parts[1] = SeededBytes(0x123, 81);
    Parts[1][0x40] = 0xFF;
    Parts[2] = SeededBytes(0x80, 82);
    Parts[3] = SeededBytes(0x101, 83);
  }

  std::string TotalFile() const {
    std::string text;
    for (int n = 0; n < 4; ++n) text += PartFile(Parts[n], Slots[n]);
    return text;
  }

  // The four flash memories back to back, as --image takes them.
  std::string ImageFile() const {
    std::string image;
    for (int n = 0; n < 4; ++n) {
      std::string flash(FlashSizes[n], '\xFF');
      std::copy(Parts[n].begin(), Parts[n].end(), flash.begin());
      image += flash;
    }
    return Dir.Write("flash.bin", image);
  }

  // What a backup of the parts of the processors read holds: each part
  // without its trailing 0xFF.
  std::map<uint32_t, uint8_t> Expected(std::initializer_list<int> processors = {0, 1, 2, 3}) const {
    std::map<uint32_t, uint8_t> bytes;
    for (int n : processors) {
      size_t used = Parts[n].size();
      while (used > 0 && Parts[n][used - 1] == 0xFF) --used;
      for (size_t i = 0; i < used; ++i) bytes[Slots[n] + static_cast<uint32_t>(i)] = Parts[n][i];
    }
    return bytes;
  }

  // From a simulator's summary: no erase and no write command reached any
  // processor, nothing was erased or written, and the run ended with the
  // final reboot (ESC answered, the main processor connected last). Not
  // rebooted: a read-protected main processor, which refuses Go, was sent
  // none and stays in its boot loader; no other processor was reached.
  void ExpectOnlyLookedAndRebooted(const std::string& dump, bool rebooted = true) {
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(Dir.Read(dump + "/summary.json"))).object();
    ASSERT_FALSE(summary.isEmpty()) << dump;
    const QJsonObject processors = summary["processors"].toObject();
    for (const char* unit : Units) {
      SCOPED_TRACE(unit);
      const QJsonObject p = processors[unit].toObject();
      const QJsonObject commands = p["commands"].toObject();
      EXPECT_FALSE(commands.contains("0x31")) << "Write Memory sent";
      EXPECT_FALSE(commands.contains("0x43")) << "Erase sent";
      EXPECT_EQ(p["writes"].toInt(), 0);
      EXPECT_EQ(p["pages_erased"].toInt(), 0);
      if (rebooted) {
        EXPECT_FALSE(p["in_session"].toBool()) << "left in its boot loader";
      } else {
        EXPECT_FALSE(commands.contains("0x21")) << "Go sent";
        EXPECT_EQ(p["in_session"].toBool(), std::string(unit) == "main");
      }
    }
    if (!rebooted) {
      EXPECT_EQ(summary["reboots"].toInt(), 0);
      return;
    }
    EXPECT_GE(summary["reboots"].toInt(), 1);
    const QJsonArray order = summary["connect_order"].toArray();
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.last().toString(), "main");
  }

  void ExpectFlashIsTheImage(const std::string& dump) {
    const char* files[4] = {"main.bin", "display.bin", "lccomm.bin", "ethernet.bin"};
    for (int n = 0; n < 4; ++n) {
      std::string flash(FlashSizes[n], '\xFF');
      std::copy(Parts[n].begin(), Parts[n].end(), flash.begin());
      EXPECT_TRUE(Dir.Read(dump + "/" + files[n]) == flash) << files[n];
    }
  }

  // The simulator did inject noise and drops.
  void ExpectFaultsMet(const std::string& dump) {
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(Dir.Read(dump + "/summary.json"))).object();
    const QJsonObject faults = summary["faults"].toObject();
    EXPECT_GT(faults["noise"].toObject()["injected"].toInt(), 0);
    EXPECT_GT(faults["drop"].toObject()["injected"].toInt(), 0);
  }

  TCliFolder Dir;
  std::vector<uint8_t> Parts[4];
};

std::vector<QJsonObject> Events(const std::string& out, const QString& event) {
  std::vector<QJsonObject> events;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(at, end - at))).object();
    if (object["event"].toString() == event) events.push_back(object);
  }
  return events;
}

TEST_F(Inspect, IdentifyNamesEveryProcessorsProductIdAndRebootsTheDevice) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--dump", Dir.Path("dump")})) << sim.Error();
  const TQmssResult r = Dir.Run({"identify", "k7310", "-p", sim.Port(), "--baud", "115200", "--json"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::vector<QJsonObject> processors = Events(r.Out, "processor");
  ASSERT_EQ(processors.size(), 4u) << r.Out;
  const char* ids[4] = {"0x0414", "0x0440", "0x0440", "0x0440"};
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(processors[n]["answers"].toBool());
    EXPECT_EQ(processors[n]["product_id"].toString().toStdString(), ids[n]);
    EXPECT_EQ(processors[n]["boot_loader_version"].toString(), "0x22");
    EXPECT_EQ(processors[n]["commands"].toArray().size(), 7);
  }
  EXPECT_EQ(Events(r.Out, "done").size(), 1u);
  ASSERT_EQ(sim.Stop(), 0);
  ExpectOnlyLookedAndRebooted("dump");
  EXPECT_NE(Dir.Read("LOG.TXT").find("Run ended: Identify - K7310, no file, " + sim.Port() + ": done, 4 processors"),
            std::string::npos)
      << Dir.Read("LOG.TXT");
}

TEST_F(Inspect, IdentifyOfASilentLineIsNoAnswer) {
  // A pty nobody serves: the main processor does not answer, exit 5.
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--freeze-after", "0"})) << sim.Error();
  const TQmssResult r = Dir.Run({"identify", "k7310", "-p", sim.Port(), "--baud", "115200", "--connect-timeout", "30"});
  EXPECT_EQ(r.ExitCode, 5) << r.Err;
  EXPECT_NE(r.Out.find("Main processor           no answer"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("not reached: the main processor did not answer"), std::string::npos) << r.Out;
}

TEST_F(Inspect, Trx5170lIdentifyAsksConnectAndRevisionOnlyAt1200Baud) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"trx5170l", "--dump", Dir.Path("dump")})) << sim.Error();
  const TQmssResult r = Dir.Run({"identify", "trx5170l", "-p", sim.Port(), "--baud", "57600"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("revision  5170L V1.3"), std::string::npos) << r.Out;
  ASSERT_EQ(sim.Stop(), 0);
  const std::string summary = CompactJson(Dir.Read("dump/summary.json"));
  // No rate change, no signature frame, no block: as a stopped download leaves it.
  EXPECT_NE(summary.find("\"frames\":[{\"command\":\"0x00\",\"baud\":1200,\"accepted\":true},"
                         "{\"command\":\"0xe0\",\"baud\":1200,\"accepted\":true}]"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\"unlocks\":0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"blocks_written\":0"), std::string::npos) << summary;
}

// Read gives the flash exactly, and a round trip holds: the backup downloaded
// into another device and read back gives the same file. A read takes a
// processor's whole flash, so one processor proves it here; make bench
// (bench/inspect.sh) reads all four and round-trips them.
TEST_F(Inspect, ReadGivesTheFlashAndTheRoundTripHolds) {
  // The display's part crosses a 256-byte block, has a 0xFF byte inside and
  // ends in 0xFF bytes that a backup leaves out.
  Parts[1].insert(Parts[1].end(), 5, 0xFF);
  TSimProcess first;
  ASSERT_TRUE(first.Start(Dir, {"k7310", "--image", ImageFile(), "--dump", Dir.Path("dump1")})) << first.Error();
  const TQmssResult r1 =
      Dir.Run({"read", "k7310", "-p", first.Port(), "--baud", "115200", "--processors", "display", "-o", "backup1.hex"});
  ASSERT_EQ(r1.ExitCode, 0) << r1.Err;
  ASSERT_EQ(first.Stop(), 0);
  ExpectOnlyLookedAndRebooted("dump1");
  ExpectFlashIsTheImage("dump1");
  const std::string backup1 = Dir.Read("backup1.hex");
  EXPECT_FALSE(Dir.Exists("backup1.hex.part"));
  const TParsedHex hex = ParseHex(backup1);
  EXPECT_TRUE(hex.CrLf);
  EXPECT_TRUE(hex.SixteenByteRecords);
  EXPECT_EQ(hex.EndRecords, 1);
  EXPECT_TRUE(hex.EndIsLast);
  EXPECT_GE(hex.LinearRecords, 1);
  EXPECT_TRUE(hex.Bytes == Expected({1})) << hex.Bytes.size() << " bytes against " << Expected({1}).size();

  TSimProcess second;
  ASSERT_TRUE(second.Start(Dir, {"k7310", "--dump", Dir.Path("dump2")})) << second.Error();
  const TQmssResult d = Dir.Run({"download", "k7310", "backup1.hex", "-p", second.Port(), "--baud", "115200"});
  ASSERT_EQ(d.ExitCode, 0) << d.Err;
  const TQmssResult r2 =
      Dir.Run({"read", "k7310", "-p", second.Port(), "--baud", "115200", "--processors", "display", "-o", "backup2.hex"});
  ASSERT_EQ(r2.ExitCode, 0) << r2.Err;
  ASSERT_EQ(second.Stop(), 0);
  EXPECT_TRUE(Dir.Read("backup2.hex") == backup1);
}

// The device reads and compares as asked and then does not answer its final
// reboot (its program takes no ESC): the run fails, since the device may be
// left in its boot loader, but what it read is not lost. A backup whose
// every block was agreed is written; a comparison is reported as it came
// out, and a difference keeps its own exit code.
struct NotRestartedCase {
  const char* Name;
  std::vector<std::string> Args;  // after the command's words, before the port
  int ExitCode;
  const char* Verdict;  // the display's processor event (verify), or nothing
};

void PrintTo(const NotRestartedCase& c, std::ostream* out) { *out << c.Name; }

class NotRestarted : public Inspect, public ::testing::WithParamInterface<NotRestartedCase> {};

TEST_P(NotRestarted, WhatWasReadIsKeptAndTheRunFails) {
  const NotRestartedCase& c = GetParam();
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--image", ImageFile(), "--ignore-esc"})) << sim.Error();
  Dir.Write("display.hex", PartFile(Parts[1], Slots[1]));
  std::vector<uint8_t> off = Parts[1];
  off[0x101] ^= 0x10;
  Dir.Write("off.hex", PartFile(off, Slots[1]));
  std::vector<std::string> args = c.Args;
  args.insert(args.end(), {"-p", sim.Port(), "--baud", "115200", "--processors", "display", "--stall-timeout", "1", "--json"});
  const TQmssResult r = Dir.Run(args);
  ASSERT_EQ(sim.Stop(), 0);
  EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Err;
  const std::vector<QJsonObject> done = Events(r.Out, "done");
  ASSERT_EQ(done.size(), 1u) << r.Out;
  EXPECT_FALSE(done[0]["restarted"].toBool());
  EXPECT_NE(done[0]["error"].toString().indexOf("the device was not restarted"), -1) << r.Out;
  if (args[0] == "read") {
    EXPECT_EQ(done[0]["written"].toString(), "backup.hex");
    EXPECT_TRUE(ParseHex(Dir.Read("backup.hex")).Bytes == Expected({1}));
  } else {
    const std::vector<QJsonObject> processors = Events(r.Out, "processor");
    ASSERT_EQ(processors.size(), 1u) << r.Out;
    EXPECT_EQ(processors[0]["verdict"].toString().toStdString().rfind(c.Verdict, 0), 0u) << r.Out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NotRestarted,
    ::testing::Values(NotRestartedCase{"Read", {"read", "k7310", "-o", "backup.hex"}, 1, ""},
                      NotRestartedCase{"VerifyEqual", {"verify", "k7310", "display.hex"}, 1, "equal"},
                      NotRestartedCase{"VerifyDiffers", {"verify", "k7310", "off.hex"}, 6, "differs at 0x08080101"}),
    [](const ::testing::TestParamInfo<NotRestartedCase>& p) { return p.param.Name; });

TEST_F(Inspect, VerifyIsEqualForTheFileAndDiffersForAFileOneBitOff) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--image", ImageFile(), "--dump", Dir.Path("dump")})) << sim.Error();
  const std::string file = Dir.Write("total.hex", TotalFile());
  const TQmssResult equal = Dir.Run({"verify", "k7310", file, "-p", sim.Port(), "--baud", "115200"});
  EXPECT_EQ(equal.ExitCode, 0) << equal.Err;
  EXPECT_NE(equal.Out.find("Display                  equal"), std::string::npos) << equal.Out;

  Parts[1][0x101] ^= 0x10;  // one bit of the display part
  const std::string off = Dir.Write("off.hex", TotalFile());
  const TQmssResult differs = Dir.Run({"verify", "k7310", off, "-p", sim.Port(), "--baud", "115200", "--json"});
  EXPECT_EQ(differs.ExitCode, 6) << differs.Err;
  const std::vector<QJsonObject> processors = Events(differs.Out, "processor");
  ASSERT_EQ(processors.size(), 4u) << differs.Out;
  EXPECT_TRUE(processors[0]["equal"].toBool());
  EXPECT_FALSE(processors[1]["equal"].toBool());
  EXPECT_EQ(processors[1]["first_difference"].toString(), "0x08080101");
  EXPECT_EQ(processors[1]["differences"].toInt(), 1);
  EXPECT_TRUE(processors[2]["equal"].toBool());
  EXPECT_TRUE(processors[3]["equal"].toBool());
  ASSERT_EQ(sim.Stop(), 0);
  ExpectOnlyLookedAndRebooted("dump");
  Parts[1][0x101] ^= 0x10;
  ExpectFlashIsTheImage("dump");
  // Verify reads the blocks the file holds, no more: 0x918 + 0x123 + 0x80 +
  // 0x101 bytes in blocks of 256, twice; and each of the two runs one byte
  // of the main processor to check whose boot loader answered its connect.
  const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(Dir.Read("dump/summary.json"))).object();
  EXPECT_EQ(summary["processors"].toObject()["main"].toObject()["bytes_read"].toInt(), 2 * 0x918 + 2);
  // The display's block that differs is read once more: a difference counts
  // once two reads agree on it.
  EXPECT_EQ(summary["processors"].toObject()["display"].toObject()["bytes_read"].toInt(), 2 * 0x123 + 0x23);
}

TEST_F(Inspect, ParamsDiffMarksExactlyTheChangedParameters) {
  const std::string table = Dir.Write("table.txt", "1=2\n2=3\n5=9\n12=10\n20=lb\n");
  const std::string file = Dir.Write("params.txt",
                                     "Par.1: Scale interval :2\nPar.2: Zero tracking :3\nPar.5: Filter :4\n"
                                     "Par.12: Display rate :10\nPar.20: Unit :kg\n");
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"params", "--table", table, "--dump", Dir.Path("dump")})) << sim.Error();
  const TQmssResult r = Dir.Run({"params", "diff", file, "-p", sim.Port(), "--json"});
  EXPECT_EQ(r.ExitCode, 6) << r.Err;
  const std::vector<QJsonObject> rows = Events(r.Out, "parameter");
  ASSERT_EQ(rows.size(), 5u) << r.Out;
  const std::map<int, bool> differs = {{1, false}, {2, false}, {5, true}, {12, false}, {20, true}};
  for (const QJsonObject& row : rows) EXPECT_EQ(row["differs"].toBool(), differs.at(row["number"].toInt())) << row["number"].toInt();
  EXPECT_EQ(rows[2]["device"].toString(), "9");
  EXPECT_EQ(rows[2]["description"].toString(), "Filter");
  ASSERT_EQ(sim.Stop(), 0);
  const std::string summary = CompactJson(Dir.Read("dump/summary.json"));
  EXPECT_NE(summary.find("\"writes\":0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"reads\":5"), std::string::npos) << summary;

  // Through noise and drops: the same marks.
  TSimProcess noisy;
  ASSERT_TRUE(noisy.Start(Dir, {"params", "--table", table, "--seed", "5", "--noise", "0.2", "--drop", "0.2",
                                "--dump", Dir.Path("noisy")}))
      << noisy.Error();
  const TQmssResult n = Dir.Run({"params", "diff", file, "-p", noisy.Port(), "--json"});
  EXPECT_EQ(n.ExitCode, 6) << n.Err;
  const std::vector<QJsonObject> noisyRows = Events(n.Out, "parameter");
  ASSERT_EQ(noisyRows.size(), 5u) << n.Out;
  for (const QJsonObject& row : noisyRows)
    EXPECT_EQ(row["differs"].toBool(), differs.at(row["number"].toInt())) << row["number"].toInt();
  ASSERT_EQ(noisy.Stop(), 0);
  EXPECT_NE(CompactJson(Dir.Read("noisy/summary.json")).find("\"writes\":0"), std::string::npos);

  // The same table: equal.
  TSimProcess same;
  ASSERT_TRUE(same.Start(Dir, {"params", "--table", Dir.Write("same.txt", "1=2\n2=3\n5=4\n12=10\n20=kg\n")})) << same.Error();
  const TQmssResult eq = Dir.Run({"params", "diff", file, "-p", same.Port()});
  EXPECT_EQ(eq.ExitCode, 0) << eq.Err;
  EXPECT_EQ(same.Stop(), 0);
}

TEST_F(Inspect, ReadProtectionHasItsOwnExitCodeAndLeavesNoFile) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--read-protected", "--image", ImageFile(), "--dump", Dir.Path("dump")}))
      << sim.Error();
  const TQmssResult read = Dir.Run({"read", "k7310", "-p", sim.Port(), "--baud", "115200", "-o", "backup.hex"}, 120000);
  EXPECT_EQ(read.ExitCode, 7) << read.Err;
  EXPECT_NE(read.Err.find("the device refuses to be read (read protection)"), std::string::npos) << read.Err;
  EXPECT_FALSE(Dir.Exists("backup.hex"));
  EXPECT_FALSE(Dir.Exists("backup.hex.part"));
  const TQmssResult verify = Dir.Run(
      {"verify", "k7310", Dir.Write("total.hex", TotalFile()), "-p", sim.Port(), "--baud", "115200", "--processors", "main"},
      120000);
  EXPECT_EQ(verify.ExitCode, 7) << verify.Err;
  EXPECT_NE(verify.Out.find("refuses to be read (read protection)"), std::string::npos) << verify.Out;
  ASSERT_EQ(sim.Stop(), 0);
  ExpectOnlyLookedAndRebooted("dump", false);
}

// Through noise and drops at 115200: the backup is still the flash. Each
// fault costs a time-out, and a read takes a processor's whole flash: one
// processor, whose 256 blocks meet some dozen faults.
TEST_F(Inspect, ReadThroughNoiseAndDrops) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--image", ImageFile(), "--seed", "3", "--noise", "0.01", "--drop", "0.01",
                              "--split", "0.02", "--dump", Dir.Path("dump")}))
      << sim.Error();
  const TQmssResult r =
      Dir.Run({"read", "k7310", "-p", sim.Port(), "--baud", "115200", "--processors", "ethernet", "-o", "noisy.hex"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(ParseHex(Dir.Read("noisy.hex")).Bytes == Expected({3}));
  ASSERT_EQ(sim.Stop(), 0);
  ExpectFaultsMet("dump");
  ExpectOnlyLookedAndRebooted("dump");
  ExpectFlashIsTheImage("dump");
}

// Through noise and drops, verify still finds each part equal but the one a
// bit off, at the right address, and identify still names every processor.
// The few blocks the file holds meet fewer answers than a read: the faults
// come more often, a few of each kind, each costing a time-out.
TEST_F(Inspect, VerifyAndIdentifyThroughNoiseAndDrops) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--image", ImageFile(), "--seed", "11", "--noise", "0.02:3", "--drop", "0.02:3",
                              "--split", "0.04:3", "--dump", Dir.Path("dump")}))
      << sim.Error();
  Parts[3][0x20] ^= 0x01;
  const TQmssResult off =
      Dir.Run({"verify", "k7310", Dir.Write("off.hex", TotalFile()), "-p", sim.Port(), "--baud", "115200"});
  Parts[3][0x20] ^= 0x01;
  EXPECT_EQ(off.ExitCode, 6) << off.Err << off.Out;
  for (const char* equal : {"Main processor           equal", "Display                  equal",
                            "Loadcell communication   equal"})
    EXPECT_NE(off.Out.find(equal), std::string::npos) << equal << "\n" << off.Out;
  EXPECT_NE(off.Out.find("Ethernet                 differs at 0x080A0020 (device address 0x08000020), 1 byte differs"),
            std::string::npos)
      << off.Out;
  const TQmssResult id = Dir.Run({"identify", "k7310", "-p", sim.Port(), "--baud", "115200", "--json"});
  EXPECT_EQ(id.ExitCode, 0) << id.Err;
  const std::vector<QJsonObject> processors = Events(id.Out, "processor");
  ASSERT_EQ(processors.size(), 4u) << id.Out;
  EXPECT_EQ(processors[0]["product_id"].toString(), "0x0414");
  EXPECT_EQ(processors[3]["product_id"].toString(), "0x0440");
  ASSERT_EQ(sim.Stop(), 0);
  ExpectFaultsMet("dump");
  ExpectOnlyLookedAndRebooted("dump");
  ExpectFlashIsTheImage("dump");
}

// On a paced 1200-baud line: identify, and the verify of a small file, which
// reads only what the file holds.
TEST_F(Inspect, IdentifyAndASmallVerifyOnAPaced1200BaudLine) {
  Parts[0] = SeededBytes(0x120, 90);
  Parts[1] = SeededBytes(0x40, 91);
  Parts[2].clear();
  Parts[3].clear();
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(Dir, {"k7310", "--pace", "--parity", "E", "--image", ImageFile(), "--dump", Dir.Path("dump")}))
      << sim.Error();
  const TQmssResult id = Dir.Run({"identify", "k7310", "-p", sim.Port(), "--baud", "1200", "--parity", "E",
                                  "--processors", "main,display"},
                                 120000);
  EXPECT_EQ(id.ExitCode, 0) << id.Err;
  EXPECT_NE(id.Out.find("0x0414"), std::string::npos) << id.Out;
  const std::string file = Dir.Write("small.hex", PartFile(Parts[0], Slots[0]) + PartFile(Parts[1], Slots[1]));
  const TQmssResult v = Dir.Run({"verify", "k7310", file, "-p", sim.Port(), "--baud", "1200", "--parity", "E"}, 200000);
  EXPECT_EQ(v.ExitCode, 0) << v.Err;
  ASSERT_EQ(sim.Stop(), 0);
  ExpectOnlyLookedAndRebooted("dump");
  const QJsonObject processors =
      QJsonDocument::fromJson(QByteArray::fromStdString(Dir.Read("dump/summary.json"))).object()["processors"].toObject();
  // The block, and the check of each connect (identify and verify).
  EXPECT_EQ(processors["main"].toObject()["bytes_read"].toInt(), 0x120 + 2);
  EXPECT_EQ(processors["display"].toObject()["bytes_read"].toInt(), 0x40);
  EXPECT_EQ(processors["lccomm"].toObject()["connects"].toInt(), 0);
}

TEST_F(Inspect, BadInputIsAClearUsageError) {
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"verify", "k7310", "missing.hex", "-p", "/dev/null"}, "missing.hex"},
      {{"read", "k7310", "-p", "/dev/null"}, "-o FILE.hex"},
      {{"read", "k7310", "-p", "/dev/null", "-p", "/dev/zero", "-o", "b.hex"}, "{port}"},
      {{"identify", "k7310", "-p", "/dev/null", "--processors", "main,keyboard"}, "keyboard"},
      {{"identify", "trx5170l", "-p", "/dev/null", "--processors", "main"}, "--processors"},
      {{"read", "trx5170l", "-p", "/dev/null", "-o", "b.hex"}, "unknown device"},
      {{"params", "diff", "missing.txt", "-p", "/dev/null"}, "missing.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinArgs(c.Args));
    const TQmssResult r = Dir.Run(c.Args);
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(Dir.Exists("b.hex"));
}

TEST_F(Inspect, ReadOfSeveralPortsWritesAFileForEachPort) {
  TSimProcess a, b;
  ASSERT_TRUE(a.Start(Dir, {"k7310", "--image", ImageFile()})) << a.Error();
  ASSERT_TRUE(b.Start(Dir, {"k7310", "--image", ImageFile()})) << b.Error();
  const TQmssResult r = Dir.Run({"read", "k7310", "-p", a.Port(), "-p", b.Port(), "--baud", "115200", "--processors",
                                 "display,ethernet", "-o", "backup-{port}.hex"},
                                240000);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  for (const std::string& port : {a.Port(), b.Port()}) {
    std::string name = port.substr(5);  // /dev/pts/3 -> pts-3
    for (char& c : name)
      if (c == '/') c = '-';
    const TParsedHex hex = ParseHex(Dir.Read("backup-" + name + ".hex"));
    EXPECT_EQ(hex.Bytes.size(), Parts[1].size() + Parts[3].size()) << name;
  }
  EXPECT_EQ(a.Stop(), 0);
  EXPECT_EQ(b.Stop(), 0);
}

}  // namespace
