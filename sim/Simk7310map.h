// The memory map of the K7310's processors as their boot loaders show it. The
// main processor is a 512 KiB part (product id 0x0414), the three behind it
// 64 KiB parts (0x0440); each boot loader reaches, besides the flash:
//
//   memory          main processor              display, lccomm, ethernet
//   flash           0x08000000, 512 KiB         0x08000000, 64 KiB
//                   in 2 KiB pages              in 1 KiB pages
//   RAM             0x20000000, 64 KiB          0x20000000, 8 KiB
//   system memory   0x1FFFF000, 2 KiB           0x1FFFEC00, 3 KiB
//   option bytes    0x1FFFF800, 16 bytes        0x1FFFF800, 16 bytes
//
// Read Memory answers anywhere inside one of these, Write Memory and Go only
// in the flash and the RAM; an address outside all of them is refused. So a
// 1-byte read at 0x08010000 answers on the main processor and is refused on
// the others: a host can tell which processor is on the line without asking
// for its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A memory beside the flash. RAM is written as it is; system memory and
// option bytes are only read (writing the option bytes resets a real part,
// which no host of this device does).
struct SimRegion {
  std::string Name;  // "RAM", "system memory", "option bytes"
  uint32_t Base = 0;
  std::vector<uint8_t> Cells;
  bool Writable = false;

  // Whether [address, address + count) lies inside the region.
  bool Contains(uint64_t address, size_t count) const;
};

struct SimK7310Map {
  uint16_t ProductId;
  size_t FlashSize;
  size_t PageSize;
  size_t RamSize;
  uint32_t SystemBase;
  size_t SystemSize;
};

inline constexpr uint32_t SimK7310FlashBase = 0x08000000;
inline constexpr uint32_t SimK7310RamBase = 0x20000000;
inline constexpr uint32_t SimK7310OptionBase = 0x1FFFF800;
inline constexpr size_t SimK7310OptionSize = 16;

// The map of the main processor (unit 0) or of one behind it.
const SimK7310Map& SimK7310MapOf(int unit);
// The RAM, system memory and option bytes of that map, as after power-up.
std::vector<SimRegion> SimK7310Regions(const SimK7310Map& map);
