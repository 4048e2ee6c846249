#include "sim/Simk7310map.h"

namespace {

constexpr SimK7310Map MainMap{0x0414, 0x80000, 2048, 0x10000, 0x1FFFF000, 0x800};
constexpr SimK7310Map OtherMap{0x0440, 0x10000, 1024, 0x2000, 0x1FFFEC00, 0xC00};

// Read protection off (0xA5 on the main processor's family, 0xAA on the
// others'), the user byte, two data bytes and the write protection of every
// page off, each followed by its complement.
std::vector<uint8_t> OptionBytes(uint16_t productId) {
  std::vector<uint8_t> bytes;
  const uint8_t rdpOff = productId == MainMap.ProductId ? 0xA5 : 0xAA;
  bytes.push_back(rdpOff);
  bytes.push_back(static_cast<uint8_t>(~rdpOff));
  while (bytes.size() < SimK7310OptionSize) {
    bytes.push_back(0xFF);
    bytes.push_back(0x00);
  }
  return bytes;
}

// The boot loader's own code: fixed bytes that are neither erased flash nor
// zeros, the same on every start.
std::vector<uint8_t> SystemMemory(const SimK7310Map& map) {
  std::vector<uint8_t> bytes(map.SystemSize);
  uint32_t x = 0x9E3779B9u ^ map.ProductId;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

}  // namespace

bool SimRegion::Contains(uint64_t address, size_t count) const {
  return address >= Base && address + count <= Base + static_cast<uint64_t>(Cells.size());
}

const SimK7310Map& SimK7310MapOf(int unit) { return unit == 0 ? MainMap : OtherMap; }

std::vector<SimRegion> SimK7310Regions(const SimK7310Map& map) {
  return {
      SimRegion{"RAM", SimK7310RamBase, std::vector<uint8_t>(map.RamSize, 0x00), true},
      SimRegion{"system memory", map.SystemBase, SystemMemory(map), false},
      SimRegion{"option bytes", SimK7310OptionBase, OptionBytes(map.ProductId), false},
  };
}
