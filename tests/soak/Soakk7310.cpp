// K7310 runs: a small random total image (a few KiB in a random choice of
// the four processors' parts, with empty cells inside), downloaded into a
// device whose flash holds old firmware.
#include <algorithm>
#include <cstdio>

#include "sim/Simk7310.h"
#include "sim/Simk7310map.h"
#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "tests/support/Channelhost.h"
#include "tests/k7310/Testimage.h"
#include "tests/soak/Soakcase.h"

namespace {

constexpr int K7310Download = 1;  // "Software Download - K7310"
constexpr size_t FlashTotal = 0x80000 + 3 * 0x10000;

class K7310Case : public SoakCase {
 public:
  explicit K7310Case(std::mt19937_64& random) {
    int mask = 0;
    while (mask == 0)
      for (int p = 0; p < 4; ++p)
        if (SoakBetween(random, 0, 9) < 6) mask |= 1 << p;
    for (int p = 1; p <= 4; ++p) {
      if (!(mask & (1 << (p - 1)))) continue;
      const int stretches = static_cast<int>(SoakBetween(random, 1, 3));
      for (int s = 0; s < stretches; ++s) {
        const int32_t length = static_cast<int32_t>(SoakBetween(random, 1, 2048));
        const int32_t offset = static_cast<int32_t>(SoakBetween(random, 0, 4096 - length));
        Image.Fill(p, offset, length, random());
      }
      const int holes = static_cast<int>(SoakBetween(random, 0, 2));
      for (int h = 0; h < holes; ++h) {
        const int32_t length = static_cast<int32_t>(SoakBetween(random, 1, 300));
        Image.Clear(p, static_cast<int32_t>(SoakBetween(random, 0, 4096 - length)), length);
      }
    }
    for (int p = 1; p <= 4; ++p) {
      Parts[p - 1] = Image.Part(p);
      Bytes += Parts[p - 1].size();
      Blocks += (Parts[p - 1].size() + 255) / 256;
    }
    static constexpr int Rates[] = {115200, 230400, 460800, 921600};
    Baud = Rates[SoakBetween(random, 0, 3)];
    Awake = SoakBetween(random, 0, 1) == 1;
    OldFirmware.resize(FlashTotal);
    for (uint8_t& b : OldFirmware) b = static_cast<uint8_t>(random());
  }

  int Operation() const override { return K7310Download; }
  int BaudRate() const override { return Baud; }
  char Parity() const override { return 'E'; }
  // Every byte of a part goes out once and comes back twice (read-back and
  // verification).
  uint64_t TrafficEstimate() const override { return 3 * Bytes; }
  // Write, read-back and verification commands for every block.
  uint64_t CommandEstimate() const override { return 3 * Blocks; }

  std::string WriteHostFile(const std::string& folder) override { return Image.WriteHex(folder + "/total.hex"); }

  void PrepareDevice(SimOptions& options, const std::string& folder, const SimDevice* previous) override {
    std::vector<uint8_t> preload = OldFirmware;
    if (const auto* device = dynamic_cast<const SimK7310*>(previous)) {
      preload.clear();
      for (int unit = 0; unit < SimK7310::kUnits; ++unit) {
        const std::vector<uint8_t> flash = device->Flash(unit);
        preload.insert(preload.end(), flash.begin(), flash.end());
      }
    }
    options.ImageFile = SoakWriteFile(folder, previous ? "flash-again.bin" : "flash.bin",
                                      std::string(preload.begin(), preload.end()));
    options.Awake = Awake;
  }

  bool RunOver(const ChannelHost& host) const override { return host.State() == CmState::Ready; }

  std::string Verify(const SimDevice& device, ChannelHost& host) const override {
    const auto& sim = dynamic_cast<const SimK7310&>(device);
    // Processors without data, and the rest of each flash, WrongWrites
    // checks; here each part must be there whole.
    for (int unit = 0; unit < SimK7310::kUnits; ++unit) {
      const std::vector<uint8_t>& part = Parts[unit];
      if (part.empty()) continue;
      const std::vector<uint8_t> flash = sim.Flash(unit);
      const std::vector<uint8_t> head(flash.begin(), flash.begin() + static_cast<long>(std::min(flash.size(), part.size())));
      std::string difference = SoakFirstDifference(std::string(SimK7310::UnitName(unit)) + " flash", part, head);
      if (!difference.empty()) return difference;
    }
    // The final reboot follows the Ethernet part only; either way the run
    // counts as completed.
    if (!RunUntil([&] { return host.ModelPtr->SwDl.RunStatus().Phase == CmPhase::Done; }, 2000))
      return std::string("the run status is ") + PhaseName(host.ModelPtr->SwDl.RunStatus().Phase) +
             " instead of done (status \"" + host.StateText() + "\")";
    return {};
  }

  // At any moment of a run every flash cell holds its old byte, 0xFF, the
  // part's byte, or old AND part (written over a page not yet erased); and
  // only inside the pages the part reaches. A processor without data gets
  // no erase and no write at all.
  std::string WrongWrites(const SimDevice& device) const override {
    const auto& sim = dynamic_cast<const SimK7310&>(device);
    size_t at = 0;
    for (int unit = 0; unit < SimK7310::kUnits; ++unit) {
      const std::string name = SimK7310::UnitName(unit);
      const std::vector<uint8_t> flash = sim.Flash(unit);
      const std::vector<uint8_t>& part = Parts[unit];
      const SimK7310Counts counts = sim.Counts(unit);
      if (part.empty() && (counts.EraseCommands > 0 || counts.Writes > 0))
        return "a part was written into " + name + ", which has no data in the image: " +
               std::to_string(counts.PagesErased) + " pages erased, " + std::to_string(counts.Writes) + " writes";
      const size_t page = SimK7310MapOf(unit).PageSize;
      const size_t reach = (part.size() + page - 1) / page * page;
      for (size_t o = 0; o < flash.size(); ++o) {
        const uint8_t old = OldFirmware[at + o];
        const uint8_t cell = flash[o];
        if (cell == old) continue;
        if (o < reach && cell == 0xFF) continue;
        if (o < part.size() && (cell == part[o] || cell == (old & part[o]))) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s flash at offset 0x%zx holds 0x%02x: not its old byte 0x%02x%s", name.c_str(), o, cell, old,
                      o < part.size() ? ", nor its part's byte" : (o < reach ? ", nor erased" : " (outside its part's pages)"));
        return std::string("wrong write: ") + text;
      }
      at += flash.size();
    }
    return {};
  }

 private:
  TTestImage Image;
  std::vector<uint8_t> Parts[4];
  uint64_t Bytes = 0;
  uint64_t Blocks = 0;
  int Baud = 115200;
  bool Awake = false;
  std::vector<uint8_t> OldFirmware;  // what the first device's flash holds at the start
};

}  // namespace

std::unique_ptr<SoakCase> MakeK7310Case(std::mt19937_64& random) { return std::make_unique<K7310Case>(random); }
