// SHA-256 (FIPS 180-4), for the run record: which file went to a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TSha256 {
 public:
  TSha256();
  void Add(const void* data, size_t count);
  // The digest as 64 lower-case hex digits; the object is spent after it.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);

  uint32_t H[8];
  uint8_t Pending[64];
  size_t PendingCount = 0;
  uint64_t TotalBytes = 0;
};

std::string Sha256Hex(const std::string& bytes);
// Of a file's bytes; false when it cannot be read.
bool FileSha256(const std::string& path, std::string& hex);
