// The simulated K7310 over a real pty: wake-up, boot-loader commands, NOR
// flash, routing to the processors behind the main one, fall-back, the final
// reboot, preload and dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Bootloaderhost.h"
#include "sim/Simk7310.h"
#include "tests/support/Tempdir.h"

namespace {

// Each test gets its own simulator and host. StartSim starts the SimK7310 first and only then
// opens a RawHost on the slave path it reports, because the pty exists only after a successful
// Start. Tests that restart the simulator reset host before sim so the line is closed before its
// pty goes away.
class K7310Test : public ::testing::Test {
 protected:
  void StartSim(SimOptions options) {
    sim = std::make_unique<SimK7310>(options);
    std::string error;
    ASSERT_TRUE(sim->Start(error)) << error;
    host = std::make_unique<RawHost>(sim->SlavePath());
    ASSERT_TRUE(host->IsOpen());
  }
  // Awake skips the wake-up word, so the main processor's boot loader answers the first 0x7F
  // itself.
  void StartAwake() {
    SimOptions options;
    options.Awake = true;
    StartSim(options);
  }
  // 0x7F is the sync byte; it is acknowledged only by a boot loader that is listening and not yet
  // synchronised.
  void Connect() { ASSERT_EQ(Ask(*host, {0x7F}), kAck); }

  std::unique_ptr<SimK7310> sim;
  std::unique_ptr<RawHost> host;
};

TEST_F(K7310Test, MainProcessorAnswers16UntilItHearsBoot) {
  StartSim(SimOptions{});
  // Asleep, the main processor answers every 0x7F with 0x16; SleepReplies counts these two
  // answers.
  EXPECT_EQ(Ask(*host, {0x7F}), 0x16);
  EXPECT_EQ(Ask(*host, {0x7F}), 0x16);
  // The boot word wakes the boot loader; only after it does a 0x7F get ACK, so Wakeups and
  // Connects are one each.
  host->Write(BootWord());
  EXPECT_EQ(Ask(*host, {0x7F}), kAck);
  // Already synchronised: a further 0x7F is refused like on a real part.
  EXPECT_EQ(Ask(*host, {0x7F}), kNack);
  EXPECT_EQ(sim->SleepReplies(), 2);
  EXPECT_EQ(sim->Wakeups(), 1);
  EXPECT_EQ(sim->Counts(SimK7310::Main).Connects, 1);
  EXPECT_EQ(sim->ConnectOrder(), std::vector<std::string>{"main"});
}

TEST_F(K7310Test, GetCommandsDescribeAPartStandardClientsKnow) {
  StartAwake();
  Connect();
  // Get: command byte then its complement. The count byte 7 is one less than the eight bytes that
  // follow it: the version 0x22 and the seven commands offered.
  host->Write({0x00, 0xFF});
  EXPECT_EQ(host->Read(11), (std::vector<uint8_t>{kAck, 7, 0x22, 0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, kAck}));
  // Get Version answers the version 0x22 and then two zero bytes.
  host->Write({0x01, 0xFE});
  EXPECT_EQ(host->Read(5), (std::vector<uint8_t>{kAck, 0x22, 0x00, 0x00, kAck}));
  // Get ID answers a count of 1, then the two ID bytes 0x04 0x14; the display answers 0x04 0x40
  // instead.
  host->Write({0x02, 0xFD});
  EXPECT_EQ(host->Read(5), (std::vector<uint8_t>{kAck, 0x01, 0x04, 0x14, kAck}));
}

TEST_F(K7310Test, FlashBehavesLikeNorFlash) {
  StartAwake();
  Connect();
  // Pages are 2 KiB, so 0x10 lies in page 0 and 0x800 is the first byte of page 1.
  ASSERT_TRUE(WriteMemory(*host, kBase + 0x10, {0xF0, 0xF0, 0xFF, 0x00}));
  ASSERT_TRUE(WriteMemory(*host, kBase + 0x800, {0x12}));
  // A second write can only clear bits.
  ASSERT_TRUE(WriteMemory(*host, kBase + 0x10, {0x0F, 0x0F, 0x0F, 0x0F}));
  // Tracing the AND: F0&0F=00, F0&0F=00, FF&0F=0F, 00&0F=00; the bytes at 0x0F and 0x14 were never
  // written and read FF.
  EXPECT_EQ(ReadMemory(*host, kBase + 0x0F, 6), (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0x0F, 0x00, 0xFF}));
  // Erasing page 0 leaves page 1 alone.
  ASSERT_TRUE(ErasePages(*host, {0}));
  EXPECT_EQ(ReadMemory(*host, kBase + 0x10, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ReadMemory(*host, kBase + 0x800, 1), std::vector<uint8_t>{0x12});
  ASSERT_TRUE(GlobalErase(*host));
  EXPECT_EQ(ReadMemory(*host, kBase + 0x800, 1), std::vector<uint8_t>{0xFF});

  // Writes is 3 for the three Write Memory commands, and BytesWritten is 4+1+4=9. EraseCommands is
  // 2, for the page erase and the global erase. A global erase counts all 256 pages of 512 KiB / 2
  // KiB, hence 1 + 256.
  SimK7310Counts counts = sim->Counts(SimK7310::Main);
  EXPECT_EQ(counts.Writes, 3);
  EXPECT_EQ(counts.BytesWritten, 9);
  EXPECT_EQ(counts.EraseCommands, 2);
  EXPECT_EQ(counts.PagesErased, 1 + 256);
  EXPECT_EQ(counts.Reads, 4);
  EXPECT_EQ(counts.Commands[0x31], 3);
  std::vector<uint8_t> flash = sim->Flash(SimK7310::Main);
  // After the global erase, all 512 KiB read as erased 0xFF.
  ASSERT_EQ(flash.size(), 512u * 1024);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
}

// Read protection refuses Read Memory, Write Memory, Erase and Go at the
// command and changes nothing; the boot loader still identifies itself and
// takes the next command, and cannot be left.
TEST_F(K7310Test, ReadProtectionRefusesReadWriteEraseAndGoAtTheCommand) {
  SimOptions options;
  options.Awake = true;
  options.ReadProtected = true;
  StartSim(options);
  Connect();
  // The four commands are Read Memory, Write Memory, Erase and Go, each sent with its complement.
  // The NACK comes on the command byte itself. The Get ID that follows each one shows the boot
  // loader is waiting again.
  for (const std::vector<uint8_t>& command :
       {std::vector<uint8_t>{0x11, 0xEE}, {0x31, 0xCE}, {0x43, 0xBC}, {0x21, 0xDE}}) {
    SCOPED_TRACE(static_cast<int>(command[0]));
    EXPECT_EQ(Ask(*host, command), kNack);
    host->Write({0x02, 0xFD});
    EXPECT_EQ(host->Read(5), (std::vector<uint8_t>{kAck, 0x01, 0x04, 0x14, kAck}));
  }
  SimK7310Counts counts = sim->Counts(SimK7310::Main);
  EXPECT_EQ(counts.Reads, 0);
  EXPECT_EQ(counts.Writes, 0);
  EXPECT_EQ(counts.EraseCommands, 0);
  EXPECT_EQ(counts.Gos, 0);
  // Each of the four refusals counts once; none reaches its operation counter.
  EXPECT_EQ(counts.Rejected, 4);
  std::vector<uint8_t> flash = sim->Flash(SimK7310::Main);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
}

// Each processor's boot loader reads its RAM, system memory and option bytes
// as well as its flash, writes its flash and RAM, and refuses any other
// address. 0x08010000 is inside the main processor's 512 KiB flash only.
struct MapCase {
  // Used as the SCOPED_TRACE label.
  const char* Name;
  int Route;  // 0: the main processor, else the route byte
  uint32_t Address;
  // The number of bytes asked for in one Read Memory.
  size_t Count;
  // True when the whole read is answered; false when it is refused and ReadMemory returns nothing.
  bool Readable;
};

// The main map as traced here: flash up to kBase+0x7FFFF and RAM up to 0x2000FFFF (0x2000FF00+256
// ends exactly there). System memory starts at 0x1FFFF000, and the option bytes take 16 bytes at
// 0x1FFFF800. A read that crosses from one memory into the next, like 0x1FFFF7F0+32, is refused
// whole. The display has 64 KiB of flash and 8 KiB of RAM, and its system memory starts lower, at
// 0x1FFFEC00.
TEST_F(K7310Test, ReadMemoryAnswersInsideEveryMemoryOfTheMapAndNowhereElse) {
  const std::vector<MapCase> cases = {
      {"main: flash at 64 KiB", 0, kBase + 0x10000, 1, true},
      {"main: last flash byte", 0, kBase + 0x7FFFF, 1, true},
      {"main: past the flash", 0, kBase + 0x80000, 1, false},
      {"main: RAM", 0, 0x20000000, 256, true},
      {"main: end of RAM", 0, 0x2000FF00, 256, true},
      {"main: past the RAM", 0, 0x20010000, 1, false},
      {"main: system memory", 0, 0x1FFFF000, 256, true},
      {"main: option bytes", 0, 0x1FFFF800, 16, true},
      {"main: option bytes and beyond", 0, 0x1FFFF800, 17, false},
      {"main: across system memory into option bytes", 0, 0x1FFFF7F0, 32, false},
      {"main: below the system memory", 0, 0x1FFFEC00, 1, false},
      {"main: peripherals", 0, 0x40000000, 4, false},
      {"display: flash at 64 KiB", 0x11, kBase + 0x10000, 1, false},
      {"display: last flash byte", 0x11, kBase + 0xFFFF, 1, true},
      {"display: RAM", 0x11, 0x20000000, 256, true},
      {"display: past its 8 KiB of RAM", 0x11, 0x20002000, 1, false},
      {"display: system memory", 0x11, 0x1FFFEC00, 256, true},
      {"ethernet: option bytes", 0x13, 0x1FFFF800, 16, true},
      {"ethernet: flash at 64 KiB", 0x13, kBase + 0x10000, 1, false},
  };
  SimOptions options;
  options.Awake = true;
  // With no fall-back, a route holds however long the reads of one processor take.
  options.RouteFallbackMs = 0;
  StartSim(options);
  // -1 means no session is open yet, so the first case neither sends Go nor routes.
  int route = -1;
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The main cases must come first. After a Go, the main processor's application answers 0x7F
    // with 0x16, not ACK, so the main boot loader cannot be reached again here.
    if (c.Route != route) {
      // Go leaves the boot loader on the line; the main processor's
      // application then routes.
      if (route >= 0) {
        ASSERT_TRUE(GoTo(*host, kBase));
      }
      if (c.Route > 0) {
        // The main processor's application echoes a route byte it accepts.
        ASSERT_EQ(Ask(*host, {static_cast<uint8_t>(c.Route)}), c.Route);
      }
      ASSERT_EQ(Ask(*host, {0x7F}), kAck);
      route = c.Route;
    }
    std::vector<uint8_t> data = ReadMemory(*host, c.Address, c.Count);
    EXPECT_EQ(data.size(), c.Readable ? c.Count : 0u);
  }
}

TEST_F(K7310Test, MemoriesHoldWhatAPartHolds) {
  StartAwake();
  Connect();
  // Option bytes: read protection off, nothing write-protected.
  EXPECT_EQ(ReadMemory(*host, 0x1FFFF800, 4), (std::vector<uint8_t>{0xA5, 0x5A, 0xFF, 0x00}));
  // RAM takes what is written as it is, without erasing.
  ASSERT_TRUE(WriteMemory(*host, 0x20000800, {0x00, 0x5A}));
  // The second write sets bits that the first cleared, which flash would not allow; RAM simply
  // takes the new bytes.
  ASSERT_TRUE(WriteMemory(*host, 0x20000800, {0xFF, 0xA5}));
  EXPECT_EQ(ReadMemory(*host, 0x20000800, 2), (std::vector<uint8_t>{0xFF, 0xA5}));
  // System memory and option bytes are not written.
  EXPECT_EQ(Ask(*host, {0x31, 0xCE}), kAck);
  EXPECT_EQ(Ask(*host, AddressFrame(0x1FFFF800)), kNack);
  EXPECT_EQ(Ask(*host, {0x31, 0xCE}), kAck);
  EXPECT_EQ(Ask(*host, AddressFrame(0x1FFFF000)), kNack);
  // The flash is untouched by all of it.
  std::vector<uint8_t> flash = sim->Flash(SimK7310::Main);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  // Only the two RAM writes count; the writes refused at their address do not.
  EXPECT_EQ(sim->Counts(SimK7310::Main).Writes, 2);
}

// By default a cell that is not erased keeps old AND new; with
// RefuseUnerased the write programs up to that cell and is refused.
TEST_F(K7310Test, WriteOverCellsNotErasedIsAndedOrRefused) {
  // Each mode gets a fresh simulator, so the flash starts erased both times.
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "ANDed");
    SimOptions options;
    options.Awake = true;
    options.RefuseUnerased = refuse;
    StartSim(options);
    Connect();
    // Byte 2 now holds F0 and is no longer erased.
    ASSERT_TRUE(WriteMemory(*host, kBase + 2, {0xF0}));
    // Refused: bytes 0 and 1 take 11 22, programming stops at byte 2, which keeps F0, and byte 3
    // stays FF. ANDed: byte 2 becomes 0x0F&0xF0=00 and byte 3 takes 44.
    EXPECT_EQ(WriteMemory(*host, kBase, {0x11, 0x22, 0x0F, 0x44}), !refuse);
    const std::vector<uint8_t> expected =
        refuse ? std::vector<uint8_t>{0x11, 0x22, 0xF0, 0xFF} : std::vector<uint8_t>{0x11, 0x22, 0x00, 0x44};
    EXPECT_EQ(ReadMemory(*host, kBase, 4), expected);
    // After an erase the same write is taken.
    ASSERT_TRUE(ErasePages(*host, {0}));
    EXPECT_TRUE(WriteMemory(*host, kBase, {0x11, 0x22, 0x0F, 0x44}));
    SimK7310Counts counts = sim->Counts(SimK7310::Main);
    // Only the write before the erase went over unerased cells, so the count is one in both modes.
    EXPECT_EQ(counts.WritesOverUnerased, 1);
    EXPECT_EQ(counts.Rejected, refuse ? 1 : 0);
    EXPECT_NE(sim->SummaryJson().find("\"writes_over_unerased\": 1"), std::string::npos);
    // The host's line closes before the simulator and its pty are destroyed.
    host.reset();
    sim.reset();
  }
}

// Malformed commands are refused with a NACK, change nothing, and leave the
// boot loader waiting for the next command.
struct RejectCase {
  const char* Name;
  // Each step is the bytes sent and the single reply byte expected to them.
  std::vector<std::pair<std::vector<uint8_t>, int>> Steps;  // bytes sent, reply expected
};

TEST_F(K7310Test, MalformedCommandsAreRefused) {
  // In the address frames, the last byte does not match the four address bytes. kBase+0x80000 is
  // the first byte past the 512 KiB flash. Writing two bytes, or reading two, from the last flash
  // byte would run past the end. Read Memory expects the length byte's complement, not the same
  // byte again.
  const std::vector<RejectCase> cases = {
      {"bad complement", {{{0x31, 0x31}, kNack}}},
      {"command not offered", {{{0x44, 0xBB}, kNack}}},
      {"address checksum", {{{0x11, 0xEE}, kAck}, {{0x08, 0x00, 0x00, 0x00, 0x00}, kNack}}},
      {"write address past the flash", {{{0x31, 0xCE}, kAck}, {AddressFrame(kBase + 0x80000), kNack}}},
      {"write data checksum", {{{0x31, 0xCE}, kAck}, {AddressFrame(kBase), kAck}, {{0x00, 0xAA, 0x00}, kNack}}},
      {"write running past the flash",
       {{{0x31, 0xCE}, kAck}, {AddressFrame(kBase + 0x7FFFF), kAck}, {DataFrame({0x00, 0x00}), kNack}}},
      {"read length complement", {{{0x11, 0xEE}, kAck}, {AddressFrame(kBase), kAck}, {{0x03, 0x03}, kNack}}},
      {"read running past the flash", {{{0x11, 0xEE}, kAck}, {AddressFrame(kBase + 0x7FFFF), kAck}, {{0x01, 0xFE}, kNack}}},
      {"erase list checksum", {{{0x43, 0xBC}, kAck}, {{0x00, 0x03, 0x04}, kNack}}},
      {"global erase checksum", {{{0x43, 0xBC}, kAck}, {{0xFF, 0x01}, kNack}}},
      {"go address checksum", {{{0x21, 0xDE}, kAck}, {{0x08, 0x00, 0x00, 0x00, 0x00}, kNack}}},
  };
  StartAwake();
  Connect();
  // This byte lets the end of the test show that no refused command changed the flash, including
  // the refused write at kBase.
  ASSERT_TRUE(WriteMemory(*host, kBase, {0x5A}));
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [bytes, reply] : c.Steps) EXPECT_EQ(Ask(*host, bytes), reply);
    // Get ID after each case shows that the boot loader is waiting for a command again.
    host->Write({0x02, 0xFD});
    EXPECT_EQ(host->Read(5), (std::vector<uint8_t>{kAck, 0x01, 0x04, 0x14, kAck}));
  }
  std::vector<uint8_t> flash = sim->Flash(SimK7310::Main);
  EXPECT_EQ(flash[0], 0x5A);
  EXPECT_TRUE(std::all_of(flash.begin() + 1, flash.end(), [](uint8_t b) { return b == 0xFF; }));
  // Each case ends in exactly one refusal.
  EXPECT_EQ(sim->Counts(SimK7310::Main).Rejected, static_cast<int>(cases.size()));
  EXPECT_EQ(sim->Counts(SimK7310::Main).Gos, 0);
}

// Behind an adapter with a latency timer the answers reach the host whole
// and in order: a short one after the timer, a long one in full packets and
// its rest after the timer.
TEST_F(K7310Test, AnswersPassAnAdapterLatencyTimerWholeAndInOrder) {
  SimOptions options;
  options.Awake = true;
  // Answers are held back as they would be by an adapter's latency timer of 16 ms.
  options.LatencyMs = 16;
  StartSim(options);
  Connect();
  // The pattern i*7+3 wraps modulo 256. The data goes out as 256 bytes and then 44, so that both a
  // long answer and a short one are read back.
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  ASSERT_TRUE(WriteMemory(*host, kBase, {data.begin(), data.begin() + 256}));
  ASSERT_TRUE(WriteMemory(*host, kBase + 256, {data.begin() + 256, data.end()}));
  EXPECT_EQ(ReadMemory(*host, kBase, 256), std::vector<uint8_t>(data.begin(), data.begin() + 256));
  EXPECT_EQ(ReadMemory(*host, kBase + 256, 44), std::vector<uint8_t>(data.begin() + 256, data.end()));
  // No byte was lost through the held-back delivery.
  EXPECT_EQ(sim->BytesLost(), 0u);
  EXPECT_NE(sim->SummaryJson().find("\"latency_ms\": 16"), std::string::npos) << sim->SummaryJson();
}

TEST_F(K7310Test, RouteBytesReachTheProcessorsBehindTheMainOne) {
  StartSim(SimOptions{});
  // Without wake-up, the route byte 0x11 is echoed, and the processor behind it answers 0x7F with
  // ACK directly.
  EXPECT_EQ(Ask(*host, {0x11}), 0x11);
  EXPECT_EQ(Ask(*host, {0x7F}), kAck);
  host->Write({0x02, 0xFD});
  EXPECT_EQ(host->Read(5), (std::vector<uint8_t>{kAck, 0x01, 0x04, 0x40, kAck}));
  ASSERT_TRUE(WriteMemory(*host, kBase + 0x400, {0xA5}));
  // The display has 64 KiB.
  EXPECT_EQ(Ask(*host, {0x31, 0xCE}), kAck);
  // 0x10000 is just past the display's 64 KiB of flash.
  EXPECT_EQ(Ask(*host, AddressFrame(kBase + 0x10000)), kNack);
  ASSERT_TRUE(GoTo(*host, kBase));
  // After the display's Go the line reaches the main processor again.
  EXPECT_EQ(sim->Route(), SimK7310::Main);
  // The main processor is still asleep and answers 0x16.
  EXPECT_EQ(Ask(*host, {0x7F}), 0x16);

  EXPECT_EQ(Ask(*host, {0x13}), 0x13);
  EXPECT_EQ(Ask(*host, {0x7F}), kAck);
  ASSERT_TRUE(GoTo(*host, kBase));

  EXPECT_EQ(sim->Flash(SimK7310::Display)[0x400], 0xA5);
  EXPECT_EQ(sim->Flash(SimK7310::Display).size(), 64u * 1024);
  // The main processor's boot loader never connected, so only the two routed ones are listed.
  EXPECT_EQ(sim->ConnectOrder(), (std::vector<std::string>{"display", "ethernet"}));
  EXPECT_EQ(sim->Counts(SimK7310::Display).Gos, 1);
  EXPECT_EQ(sim->Counts(SimK7310::Ethernet).Gos, 1);
  EXPECT_EQ(sim->Counts(SimK7310::Main).Connects, 0);
}

// After sync, 0x11 is the Read Memory command, so the route stays with the main processor.
TEST_F(K7310Test, InsideASession0x11IsReadMemoryNotARoute) {
  StartAwake();
  Connect();
  ASSERT_TRUE(WriteMemory(*host, kBase, {0x33}));
  EXPECT_EQ(ReadMemory(*host, kBase, 1), std::vector<uint8_t>{0x33});
  EXPECT_EQ(sim->Route(), SimK7310::Main);
}

TEST_F(K7310Test, SilenceHandsARoutedLineBackToTheMainProcessor) {
  SimOptions options;
  options.RouteFallbackMs = 200;
  StartSim(options);
  EXPECT_EQ(Ask(*host, {0x12}), 0x12);
  // After 200 ms of silence, the route returns to the main processor; WaitFor polls until it does.
  EXPECT_TRUE(WaitFor([&] { return sim->Route() == SimK7310::Main; }));
  EXPECT_EQ(sim->RouteFallbacks(), 1);
  EXPECT_EQ(Ask(*host, {0x7F}), 0x16);
}

TEST_F(K7310Test, WithoutFallbackTheRouteHoldsThroughSilence) {
  SimOptions options;
  options.RouteFallbackMs = 0;
  StartSim(options);
  EXPECT_EQ(Ask(*host, {0x12}), 0x12);
  // This wait is longer than the 200 ms fall-back of the test above.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The route still reaches the processor behind 0x12, whose boot loader answers.
  EXPECT_EQ(Ask(*host, {0x7F}), kAck);
  EXPECT_EQ(sim->ConnectOrder(), std::vector<std::string>{"lccomm"});
  EXPECT_EQ(sim->RouteFallbacks(), 0);
}

TEST_F(K7310Test, FinalRebootAfterTheEthernetProcessor) {
  StartSim(SimOptions{});
  EXPECT_EQ(Ask(*host, {0x13}), 0x13);
  EXPECT_EQ(Ask(*host, {0x7F}), kAck);
  ASSERT_TRUE(GoTo(*host, kBase));
  // After the ethernet processor's Go, 0x1B is answered with 0x1A. The boot word then wakes the
  // main boot loader.
  EXPECT_EQ(Ask(*host, {0x1B}), 0x1A);
  host->Write(BootWord());
  EXPECT_EQ(Ask(*host, {0x7F}), kAck);
  ASSERT_TRUE(GoTo(*host, kBase));
  // The main boot loader's Go counts as the reboot and puts the main processor back to sleep.
  EXPECT_EQ(sim->Reboots(), 1);
  EXPECT_EQ(sim->Counts(SimK7310::Main).Gos, 1);
  EXPECT_TRUE(sim->MainAsleep());
  EXPECT_EQ(sim->ConnectOrder(), (std::vector<std::string>{"ethernet", "main"}));
}

TEST_F(K7310Test, PreloadedImageIsDumpedPerProcessor) {
  namespace fs = std::filesystem;
  const TempDir folder;
  const fs::path dir = folder.Folder();
  // 0x80000 bytes fill the main flash, and the 0x10 extra bytes spill into the display's flash.
  // The byte at 0x8000F therefore lands at display[0x0F], and display[0x10] stays FF.
  std::vector<uint8_t> image(0x80000 + 0x10, 0xFF);
  // Every 0x1001st byte holds i>>4; at 0x1001 that is 0x100, cut to 0x00.
  for (size_t i = 0; i < image.size(); i += 0x1001) image[i] = static_cast<uint8_t>(i >> 4);
  image[0x80000 + 0x0F] = 0x42;
  {
    std::ofstream out(dir / "in.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  SimOptions options;
  options.Awake = true;
  options.ImageFile = (dir / "in.bin").string();
  StartSim(options);
  Connect();
  EXPECT_EQ(ReadMemory(*host, kBase + 0x1001, 1), std::vector<uint8_t>{image[0x1001]});
  // The simulator is stopped before Dump.
  sim->Stop();
  std::string error;
  // Dump writes one file per processor's flash, plus the bytes sent and a summary.
  ASSERT_TRUE(sim->Dump((dir / "out").string(), error)) << error;

  auto slurp = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::vector<uint8_t> main = slurp(dir / "out" / "main.bin");
  EXPECT_EQ(main, std::vector<uint8_t>(image.begin(), image.begin() + 0x80000));
  std::vector<uint8_t> display = slurp(dir / "out" / "display.bin");
  ASSERT_EQ(display.size(), 0x10000u);
  EXPECT_EQ(display[0x0F], 0x42);
  EXPECT_EQ(display[0x10], 0xFF);
  EXPECT_EQ(slurp(dir / "out" / "lccomm.bin").size(), 0x10000u);
  EXPECT_EQ(slurp(dir / "out" / "ethernet.bin").size(), 0x10000u);
  EXPECT_EQ(slurp(dir / "out" / "sent.bin"), sim->Sent());
  std::vector<uint8_t> summary = slurp(dir / "out" / "summary.json");
  std::string text(summary.begin(), summary.end());
  EXPECT_NE(text.find("\"kind\": \"k7310\""), std::string::npos);
  EXPECT_NE(text.find("\"connect_order\": [\n    \"main\"\n  ]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"baud_rates\": [\n    115200\n  ]"), std::string::npos) << text;
}

TEST_F(K7310Test, AnImageLargerThanTheFourFlashesIsRefused) {
  namespace fs = std::filesystem;
  const TempDir folder;
  const fs::path file = fs::path(folder.Folder()) / "big.bin";
  {
    std::ofstream out(file, std::ios::binary);
    // The four flashes take 0x80000 + 3 × 0x10000 = 0xB0000 bytes; one byte more is refused at
    // Start.
    std::vector<char> bytes(0xB0001, 0);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  SimOptions options;
  options.ImageFile = file.string();
  SimK7310 big(options);
  std::string error;
  EXPECT_FALSE(big.Start(error));
  EXPECT_NE(error.find("larger"), std::string::npos) << error;
}

}  // namespace
