// Intel HEX text from memory: type 00 records of up to 16 data bytes at their
// addresses, a type 04 record (extended linear address) before the first
// record of every 64 KiB, one type 01 record at the end. The lines carry no
// line ends: the caller writes them (CR LF, as the total HEX file has them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HexWriter {
 public:
  static constexpr size_t RecordBytes = 16;

  // Data records for count bytes from address. A record never crosses a
  // 16-byte boundary or a 64 KiB one, so that records of aligned data are
  // all 16 bytes long.
  void Data(uint32_t address, const uint8_t* data, size_t count);
  // The lines so far and the end record.
  std::vector<std::string> Finish();

 private:
  void Record(uint8_t type, uint16_t offset, const uint8_t* data, size_t count);

  std::vector<std::string> Out;
  bool HaveUpper = false;
  uint16_t Upper = 0;
};
