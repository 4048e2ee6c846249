/*
 * Simulates the K7310's four processors on one serial line. Serve reads each byte on the device
 * thread and gives it to the routed processor's boot loader session, the main application, or a
 * routed processor's application. Commands are parsed byte by byte through CommandByte, whose
 * time-out abandons them, and every reply leaves through Answer so the line faults can strike.
 * Flash, counters, route and sleep state change under the base class's Lock, so accessors and
 * SummaryFields get consistent copies. Prepare fills the flashes before serving starts.
 */
#include "sim/Simk7310.h"

#include <fstream>
#include <functional>
#include <iterator>

#include "sim/Simframed.h"
#include "sim/Simjson.h"

namespace {

constexpr uint8_t kAck = 0x79;
constexpr uint8_t kNack = 0x1F;
constexpr uint8_t kSync = 0x7F;
constexpr uint8_t kAsleep = 0x16;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEscAnswer = 0x1A;
constexpr uint32_t kBootWord = 0x424F4F54;  // B O O T
constexpr uint8_t kBootLoaderVersion = 0x22;
constexpr uint8_t kGet = 0x00;
constexpr uint8_t kGetVersion = 0x01;
constexpr uint8_t kGetId = 0x02;
constexpr uint8_t kReadMemory = 0x11;
constexpr uint8_t kGo = 0x21;
constexpr uint8_t kWriteMemory = 0x31;
constexpr uint8_t kErase = 0x43;
// Get reports this list in this order, and its size (7) is the count byte Get sends first.
const std::vector<uint8_t> kCommandList{kGet, kGetVersion, kGetId, kReadMemory, kGo, kWriteMemory, kErase};

}  // namespace

// Each processor starts with erased flash and no session; the main one starts asleep unless the
// Awake option is set.
SimK7310::SimK7310(const SimOptions& options)
    : SimDevice("k7310", options),
      Units{MakeProcessor(Main), MakeProcessor(Display), MakeProcessor(LcComm), MakeProcessor(Ethernet)},
      Asleep(!options.Awake) {}

SimK7310::Processor SimK7310::MakeProcessor(int unit) {
  const SimK7310Map& map = SimK7310MapOf(unit);
  return Processor{UnitName(unit), map.ProductId, SimFlash(kFlashBase, map.FlashSize, map.PageSize),
                   SimK7310Regions(map), false, {}};
}

const char* SimK7310::UnitName(int unit) {
  static const char* const kNames[kUnits] = {"main", "display", "lccomm", "ethernet"};
  return unit >= 0 && unit < kUnits ? kNames[unit] : "";
}

size_t SimK7310::FlashSize(int unit) { return SimK7310MapOf(unit).FlashSize; }

bool SimK7310::Prepare(std::string& error) {
  if (Options.ImageFile.empty()) return true;
  std::ifstream in(Options.ImageFile, std::ios::binary);
  if (!in) {
    error = "Could not open the flash image " + Options.ImageFile;
    return false;
  }
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The four parts back to back, as they lie from 0x08000000 in a total image.
  size_t total = FlashSize(Main) + FlashSize(Display) + FlashSize(LcComm) + FlashSize(Ethernet);
  // Only an image larger than the four flashes together is refused; a shorter one fills the units
  // in order. A 600 KiB image fills main's 512 KiB, display's 64 KiB and the first 24 KiB of
  // lccomm, and ethernet stays erased.
  if (image.size() > total) {
    error = "The flash image " + Options.ImageFile + " is larger than the four flash memories (704 KiB)";
    return false;
  }
  size_t at = 0;
  std::lock_guard<std::mutex> guard(Lock);
  for (Processor& unit : Units) {
    size_t size = unit.Memory.Size();
    // A unit the image never reaches keeps its erased flash; a unit it reaches only in part gets
    // the rest set to 0xFF by Load.
    if (at < image.size()) {
      auto from = image.begin() + static_cast<ptrdiff_t>(at);
      auto to = image.begin() + static_cast<ptrdiff_t>(std::min(image.size(), at + size));
      unit.Memory.Load(std::vector<uint8_t>(from, to));
    }
    at += size;
  }
  return true;
}

void SimK7310::Serve() {
  for (;;) {
    uint8_t byte;
    // The 50 ms wait keeps the loop turning through silence, so the fall-back below can fire even
    // when the host sends nothing.
    bool got = ReadByte(byte, 50);
    // Silence on a routed line hands it back to the main processor.
    if (Routed != Main && Options.RouteFallbackMs > 0) {
      auto limit = std::chrono::milliseconds(Options.RouteFallbackMs);
      // When a byte arrived, the silence before it is what counts, so a byte after a long pause
      // first returns the route to main. With RouteFallbackMs 500, a 0x7F after 600 ms of silence
      // on a display route goes to main, not to display.
      if ((got ? SilenceBeforeLastByte() : SilenceNow()) >= limit) FallBack();
    }
    if (!got) continue;
    Processor& unit = Units[Routed];
    // A unit in session takes every byte as a command code, so there 0x11 is Read Memory, not a
    // route byte.
    if (unit.InSession) {
      Command(unit, byte);
    } else if (Routed == Main) {
      MainApplication(byte);
    } else {
      RoutedApplication(unit, byte);
    }
  }
}

void SimK7310::FallBack() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Routed = Main;
    ++FallbackCount;
  }
  Trace("route fell back to main");
}

void SimK7310::MainApplication(uint8_t byte) {
  // Each byte shifts in and the oldest falls off. The byte that completes B O O T while asleep is
  // consumed here and never reaches the switch.
  BootWindow = (BootWindow << 8) | byte;
  if (BootWindow == kBootWord && Asleep) {
    std::lock_guard<std::mutex> guard(Lock);
    Asleep = false;
    ++WakeCount;
    return;
  }
  switch (byte) {
    case kSync:
      if (Asleep) {
        {
          std::lock_guard<std::mutex> guard(Lock);
          ++SleepCount;
        }
        Answer({kAsleep}, "main: 0x16 to 0x7F");
      } else {
        OpenSession(Units[Main]);
      }
      break;
    // Route bytes are obeyed asleep or awake. Routed is set before the echo leaves, so a host that
    // has seen the echo is already routed: 0x11 gives 1 (display), 0x13 gives 3 (ethernet).
    case 0x11:
    case 0x12:
    case 0x13: {
      {
        std::lock_guard<std::mutex> guard(Lock);
        Routed = byte - 0x10;
      }
      Answer({byte}, std::string("route echo to ") + UnitName(byte - 0x10));
      break;
    }
    case kEsc: {
      // With IgnoreEscape, ESC gets no answer and the state stays as it is.
      if (Options.IgnoreEscape) break;
      {
        std::lock_guard<std::mutex> guard(Lock);
        Asleep = true;
        ++RebootCount;
      }
      Answer({kEscAnswer}, "main: 0x1A to ESC");
      break;
    }
    default:
      break;  // the application has no use for other bytes
  }
}

void SimK7310::RoutedApplication(Processor& unit, uint8_t byte) {
  // Routed processors have no sleep state: 0x7F opens their boot loader at once, and every other
  // byte is dropped.
  if (byte == kSync) OpenSession(unit);
}

void SimK7310::OpenSession(Processor& unit) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    unit.InSession = true;
    // Order gets an entry for each connect, so a unit that reconnects appears again.
    ++unit.Counts.Connects;
    Order.push_back(unit.Name);
  }
  Trace(unit.Name + ": session opened");
  // A NACK fault here still opens the session: a part that is already
  // synchronised answers 0x1F too.
  Acknowledge(unit.Name + ": connect ACK");
}

bool SimK7310::Acknowledge(const std::string& what, const std::function<bool()>& effect) {
  // The NACK fault is rolled before the effect, so a faulted command never takes effect; a refusal
  // by the effect is marked in the trace with the refused suffix.
  if (Faults().Roll(SimFault::Nack, what, Traffic())) {
    Answer({kNack}, what);
    return false;
  }
  if (effect && !effect()) {
    Answer({kNack}, what + " refused");
    return false;
  }
  uint8_t ack = kAck;
  // The mask is 1 plus the value from Below, so it is not zero while that value stays under 255,
  // and the host then gets a byte other than the ACK.
  if (Faults().Roll(SimFault::Corrupt, what, Traffic())) ack ^= static_cast<uint8_t>(1 + Faults().Below(SimFault::Corrupt, 255));
  Answer({ack}, what);
  return true;
}

void SimK7310::Reject(Processor& unit, const std::string& what) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    ++unit.Counts.Rejected;
  }
  Answer({kNack}, what);
}

bool SimK7310::CommandByte(uint8_t& byte) {
  // With CommandTimeoutMs 0 or less, the wait has no end. On a time-out the unit stays in session
  // and the bytes already read are dropped, so the host's next byte is taken as a new command
  // code.
  if (ReadByte(byte, CommandTimeout())) return true;
  {
    std::lock_guard<std::mutex> guard(Lock);
    ++AbandonedCount;
  }
  Trace("command abandoned");
  return false;
}

bool SimK7310::Reaches(const Processor& unit, Access access, uint64_t address, size_t count) {
  // Flash is tried first, then each other region. The range must fit wholly in one memory, so a
  // range running from one memory into the next is refused.
  if (unit.Memory.Contains(address, count)) return true;
  for (const SimRegion& region : unit.Others) {
    if (region.Contains(address, count)) return access == Access::Read || region.Writable;
  }
  return false;
}

SimRegion* SimK7310::RegionAt(Processor& unit, uint64_t address, size_t count) {
  for (SimRegion& region : unit.Others) {
    if (region.Contains(address, count)) return &region;
  }
  return nullptr;
}

std::vector<uint8_t> SimK7310::ReadCells(Processor& unit, uint32_t address, size_t count) {
  // ReadMemory has already checked the range with Reaches, so one of these two branches holds it.
  if (unit.Memory.Contains(address, count)) return unit.Memory.Read(address, count);
  const SimRegion* region = RegionAt(unit, address, count);
  if (!region) return {};
  auto from = region->Cells.begin() + static_cast<ptrdiff_t>(address - region->Base);
  return std::vector<uint8_t>(from, from + static_cast<ptrdiff_t>(count));
}

bool SimK7310::ReadAddress(Processor& unit, Access access, uint32_t& address, bool& valid) {
  uint8_t bytes[5];
  for (uint8_t& b : bytes) {
    if (!CommandByte(b)) return false;
  }
  // The address is big-endian: bytes 08 00 10 00 give 0x08001000, and the fifth byte must be their
  // XOR, here 0x18.
  address = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  uint8_t check = bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3];
  // Only the first byte is checked here; Read and Write Memory check the full range once they know
  // the length.
  valid = check == bytes[4] && Reaches(unit, access, address, 1);
  return true;
}

void SimK7310::Command(Processor& unit, uint8_t code) {
  if (code == kSync) {
    // Already synchronised: not a new connect.
    Answer({kNack}, unit.Name + ": 0x7F in a session");
    return;
  }
  uint8_t complement;
  if (!CommandByte(complement)) return;
  // The disconnect fault is rolled once for each command that has both its bytes, before the
  // complement is judged.
  CommandArrived(unit.Name + ": command " + SimHexKey(code));
  if ((code ^ complement) != 0xFF) {
    Reject(unit, unit.Name + ": bad command complement");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    // The count is taken before the read-protection check, so refused commands still show under
    // commands.
    ++unit.Counts.Commands[code];
  }
  // Read protection leaves a boot loader the commands that tell what it
  // is; the others are refused at once and change nothing. Go too: the part
  // stays in its boot loader until it is powered off.
  const bool refused = code == kReadMemory || code == kWriteMemory || code == kErase || code == kGo;
  if (Options.ReadProtected && refused) {
    Reject(unit, unit.Name + ": command " + SimHexKey(code) + " refused (read protection)");
    return;
  }
  switch (code) {
    case kGet: Get(unit); break;
    case kGetVersion: GetVersion(unit); break;
    case kGetId: GetId(unit); break;
    case kReadMemory: ReadMemory(unit); break;
    case kGo: Go(unit); break;
    case kWriteMemory: WriteMemory(unit); break;
    case kErase: Erase(unit); break;
    default: Reject(unit, unit.Name + ": unknown command " + SimHexKey(code)); break;
  }
}

void SimK7310::Get(Processor& unit) {
  if (!Acknowledge(unit.Name + ": Get ACK")) return;
  // The leading count is 7, one less than the bytes that follow before the ACK: the version and
  // the seven codes.
  std::vector<uint8_t> answer{static_cast<uint8_t>(kCommandList.size()), kBootLoaderVersion};
  answer.insert(answer.end(), kCommandList.begin(), kCommandList.end());
  answer.push_back(kAck);
  Answer(answer, unit.Name + ": Get data");
}

void SimK7310::GetVersion(Processor& unit) {
  if (!Acknowledge(unit.Name + ": Get Version ACK")) return;
  Answer({kBootLoaderVersion, 0x00, 0x00, kAck}, unit.Name + ": Get Version data");
}

void SimK7310::GetId(Processor& unit) {
  if (!Acknowledge(unit.Name + ": Get ID ACK")) return;
  // The product id goes high byte first, after 0x01, so 0x0414 gives 01 04 14 and then the ACK.
  Answer({0x01, static_cast<uint8_t>(unit.ProductId >> 8), static_cast<uint8_t>(unit.ProductId & 0xFF), kAck},
         unit.Name + ": Get ID data");
}

void SimK7310::ReadMemory(Processor& unit) {
  const std::string& name = unit.Name;
  if (!Acknowledge(name + ": read command ACK")) return;
  uint32_t address = 0;
  bool valid = false;
  if (!ReadAddress(unit, Access::Read, address, valid)) return;
  if (!valid) return Reject(unit, name + ": read address");
  if (!Acknowledge(name + ": read address ACK")) return;
  uint8_t length, complement;
  if (!CommandByte(length) || !CommandByte(complement)) return;
  // The length byte is one less than the byte count, so 0x00 reads 1 byte and 0xFF reads 256.
  size_t count = size_t{length} + 1;
  // The whole range lies inside the memory the address is in.
  if ((length ^ complement) != 0xFF || !Reaches(unit, Access::Read, address, count))
    return Reject(unit, name + ": read length");
  if (!Acknowledge(name + ": read length ACK")) return;
  std::vector<uint8_t> data = ReadCells(unit, address, count);
  {
    std::lock_guard<std::mutex> guard(Lock);
    ++unit.Counts.Reads;
    unit.Counts.BytesRead += static_cast<int>(count);
  }
  std::string what = name + ": read data";
  // The flip changes only the outgoing copy; the memory and the counts keep the true bytes.
  if (Faults().Roll(SimFault::Bitflip, what, Traffic())) {
    size_t at = Faults().Below(SimFault::Bitflip, count);
    data[at] ^= static_cast<uint8_t>(1u << Faults().Below(SimFault::Bitflip, 8));
  }
  Answer(data, what);
}

void SimK7310::Go(Processor& unit) {
  const std::string& name = unit.Name;
  if (!Acknowledge(name + ": Go command ACK")) return;
  uint32_t address = 0;
  bool valid = false;
  if (!ReadAddress(unit, Access::Go, address, valid)) return;
  if (!valid) return Reject(unit, name + ": Go address");
  // The effect ends the session: main returns to its asleep application, while a routed unit hands
  // the line back to main.
  Acknowledge(name + ": Go address ACK", [&] {
    std::lock_guard<std::mutex> guard(Lock);
    ++unit.Counts.Gos;
    unit.InSession = false;
    if (&unit == &Units[Main]) {
      Asleep = true;  // the new application runs and has not been told B O O T
    } else {
      Routed = Main;
    }
    return true;
  });
}

void SimK7310::WriteMemory(Processor& unit) {
  const std::string& name = unit.Name;
  if (!Acknowledge(name + ": write command ACK")) return;
  uint32_t address = 0;
  bool valid = false;
  if (!ReadAddress(unit, Access::Write, address, valid)) return;
  if (!valid) return Reject(unit, name + ": write address");
  if (!Acknowledge(name + ": write address ACK")) return;
  uint8_t length;
  if (!CommandByte(length)) return;
  size_t count = size_t{length} + 1;
  std::vector<uint8_t> data(count);
  // The checksum starts from the length byte and XORs in every data byte, so length 0x01 with data
  // AA 55 needs 0xFE. No length complement is sent.
  uint8_t check = length;
  for (uint8_t& b : data) {
    if (!CommandByte(b)) return;
    check ^= b;
  }
  uint8_t sent;
  if (!CommandByte(sent)) return;
  // The whole frame is read before the range is checked, so a write to a bad range still takes all
  // its bytes before the NACK.
  if (sent != check || !Reaches(unit, Access::Write, address, count)) return Reject(unit, name + ": write data");
  // Store runs inside the effect, so a NACK fault leaves memory untouched, and a refused Store
  // turns the ACK into a NACK.
  Acknowledge(name + ": write data ACK", [&] {
    std::lock_guard<std::mutex> guard(Lock);
    return Store(unit, address, data);
  });
}

bool SimK7310::Store(Processor& unit, uint32_t address, const std::vector<uint8_t>& data) {
  const size_t count = data.size();
  if (SimRegion* ram = RegionAt(unit, address, count)) {
    std::copy(data.begin(), data.end(), ram->Cells.begin() + static_cast<ptrdiff_t>(address - ram->Base));
  } else if (unit.Memory.IsErased(address, count)) {
    unit.Memory.Program(address, data.data(), count);
  } else {
    ++unit.Counts.WritesOverUnerased;
    // With RefuseUnerased, the cells before the first unerased one are still programmed, Rejected
    // counts the refusal, and Writes stays unchanged.
    if (Options.RefuseUnerased) {
      unit.Memory.ProgramErased(address, data.data(), count);
      ++unit.Counts.Rejected;
      return false;
    }
    // Otherwise each cell keeps old AND new, as a NOR cell can only clear bits.
    unit.Memory.Program(address, data.data(), count);
  }
  ++unit.Counts.Writes;
  unit.Counts.BytesWritten += static_cast<int>(count);
  return true;
}

void SimK7310::Erase(Processor& unit) {
  const std::string& name = unit.Name;
  if (!Acknowledge(name + ": erase command ACK")) return;
  uint8_t count;
  if (!CommandByte(count)) return;
  std::vector<size_t> pages;
  // 0xFF selects a global erase, which needs 0x00 as its checksum byte, and lists every page of
  // this unit's flash.
  if (count == 0xFF) {
    uint8_t check;
    if (!CommandByte(check)) return;
    if (check != 0x00) return Reject(unit, name + ": global erase checksum");
    for (size_t page = 0; page < unit.Memory.PageCount(); ++page) pages.push_back(page);
  } else {
    // The list is count+1 page bytes, then the XOR of count and the pages: count 1 with pages 2
    // and 3 needs checksum 0.
    uint8_t check = count;
    bool inside = true;
    for (int i = 0; i <= count; ++i) {
      uint8_t page;
      if (!CommandByte(page)) return;
      check ^= page;
      // One page outside the flash refuses the whole list, and nothing is erased.
      inside = inside && page < unit.Memory.PageCount();
      pages.push_back(page);
    }
    uint8_t sent;
    if (!CommandByte(sent)) return;
    if (sent != check || !inside) return Reject(unit, name + ": erase page list");
  }
  Acknowledge(name + ": erase pages ACK", [&] {
    std::lock_guard<std::mutex> guard(Lock);
    for (size_t page : pages) unit.Memory.ErasePage(page);
    ++unit.Counts.EraseCommands;
    // Duplicate pages are erased and counted again, so listing page 2 twice adds 2.
    unit.Counts.PagesErased += static_cast<int>(pages.size());
    return true;
  });
}

// An out-of-range unit gives an empty vector here and zero counts below.
std::vector<uint8_t> SimK7310::Flash(int unit) const {
  std::lock_guard<std::mutex> guard(Lock);
  return unit >= 0 && unit < kUnits ? Units[unit].Memory.Bytes() : std::vector<uint8_t>{};
}

SimK7310Counts SimK7310::Counts(int unit) const {
  std::lock_guard<std::mutex> guard(Lock);
  return unit >= 0 && unit < kUnits ? Units[unit].Counts : SimK7310Counts{};
}

std::vector<std::string> SimK7310::ConnectOrder() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Order;
}

int SimK7310::Route() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Routed;
}

bool SimK7310::MainAsleep() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Asleep;
}

int SimK7310::SleepReplies() const {
  std::lock_guard<std::mutex> guard(Lock);
  return SleepCount;
}

int SimK7310::Wakeups() const {
  std::lock_guard<std::mutex> guard(Lock);
  return WakeCount;
}

int SimK7310::Reboots() const {
  std::lock_guard<std::mutex> guard(Lock);
  return RebootCount;
}

int SimK7310::RouteFallbacks() const {
  std::lock_guard<std::mutex> guard(Lock);
  return FallbackCount;
}

int SimK7310::Abandoned() const {
  std::lock_guard<std::mutex> guard(Lock);
  return AbandonedCount;
}

void SimK7310::SummaryFields(SimJson& json) const {
  // No lock is taken here, because the caller already holds Lock and a std::mutex may not be
  // locked twice by one thread.
  json.Field("route", UnitName(Routed));
  json.Field("main_asleep", Asleep);
  json.Field("connect_order", Order);
  json.Field("sleep_replies", SleepCount);
  json.Field("wakeups", WakeCount);
  json.Field("reboots", RebootCount);
  json.Field("route_fallbacks", FallbackCount);
  json.Field("abandoned_commands", AbandonedCount);
  json.Key("processors").BeginObject();
  for (const Processor& unit : Units) {
    const SimK7310Counts& c = unit.Counts;
    json.Key(unit.Name).BeginObject();
    json.Field("connects", c.Connects);
    json.Key("commands").BeginObject();
    // The map is sorted, so the codes come out in numeric order, each keyed by its hex form.
    for (const auto& [code, count] : c.Commands) json.Field(SimHexKey(code), count);
    json.EndObject();
    json.Field("rejected", c.Rejected);
    json.Field("erase_commands", c.EraseCommands);
    json.Field("pages_erased", c.PagesErased);
    json.Field("writes", c.Writes);
    json.Field("bytes_written", c.BytesWritten);
    json.Field("writes_over_unerased", c.WritesOverUnerased);
    json.Field("reads", c.Reads);
    json.Field("bytes_read", c.BytesRead);
    json.Field("gos", c.Gos);
    json.Field("in_session", unit.InSession);
    json.EndObject();
  }
  json.EndObject();
}

bool SimK7310::DumpFiles(const std::string& dir, std::string& error) const {
  for (const Processor& unit : Units) {
    // Each unit gets one file, such as main.bin. The first failure ends the loop, and files
    // already written stay.
    if (!WriteDumpFile(dir, unit.Name + ".bin", unit.Memory.Bytes(), error)) return false;
  }
  return true;
}
