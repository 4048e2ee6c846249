/*
 * Models a flash memory as a byte vector at a base address, with every cell erased to 0xFF at the
 * start. Erasing works on a whole page or the whole memory. Program ANDs data into the cells,
 * while ProgramErased writes bytes as they are up to the first cell that is not erased. Every call
 * that takes an address checks Contains first, and on a range outside the memory it does nothing
 * or returns false, 0 or an empty vector.
 */
#include "sim/Simflash.h"

#include <algorithm>

SimFlash::SimFlash(uint32_t base, size_t size, size_t pageSize)
    : BaseAddress(base), Page(pageSize), Cells(size, 0xFF) {}

bool SimFlash::Contains(uint64_t address, size_t count) const {
  // The sum is taken in 64 bits, so a range ending past 0xFFFFFFFF cannot wrap around and pass.
  return address >= BaseAddress && address + count <= BaseAddress + static_cast<uint64_t>(Cells.size());
}

void SimFlash::ErasePage(size_t page) {
  if (page >= PageCount()) return;
  std::fill_n(Cells.begin() + static_cast<ptrdiff_t>(page * Page), Page, 0xFF);
}

void SimFlash::EraseAll() { std::fill(Cells.begin(), Cells.end(), 0xFF); }

void SimFlash::Program(uint32_t address, const uint8_t* data, size_t count) {
  if (!Contains(address, count)) return;
  size_t at = address - BaseAddress;
  for (size_t i = 0; i < count; ++i) Cells[at + i] &= data[i];
}

bool SimFlash::IsErased(uint32_t address, size_t count) const {
  if (!Contains(address, count)) return false;
  auto from = Cells.begin() + static_cast<ptrdiff_t>(address - BaseAddress);
  return std::all_of(from, from + static_cast<ptrdiff_t>(count), [](uint8_t b) { return b == 0xFF; });
}

size_t SimFlash::ProgramErased(uint32_t address, const uint8_t* data, size_t count) {
  if (!Contains(address, count)) return 0;
  size_t at = address - BaseAddress;
  size_t done = 0;
  while (done < count && Cells[at + done] == 0xFF) {
    Cells[at + done] = data[done];
    ++done;
  }
  return done;
}

std::vector<uint8_t> SimFlash::Read(uint32_t address, size_t count) const {
  if (!Contains(address, count)) return {};
  auto from = Cells.begin() + static_cast<ptrdiff_t>(address - BaseAddress);
  return std::vector<uint8_t>(from, from + static_cast<ptrdiff_t>(count));
}

// An image longer than the memory is cut at Size(); a shorter one leaves the rest erased by
// EraseAll.
void SimFlash::Load(const std::vector<uint8_t>& image) {
  EraseAll();
  std::copy_n(image.begin(), std::min(image.size(), Cells.size()), Cells.begin());
}
