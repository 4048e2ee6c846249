#include "hex/Hexwriter.h"

#include <algorithm>

namespace {
constexpr uint8_t TypeData = 0x00;
constexpr uint8_t TypeEnd = 0x01;
constexpr uint8_t TypeLinearAddress = 0x04;
constexpr char Digits[] = "0123456789ABCDEF";

void AppendByte(std::string& line, uint8_t b) {
  line += Digits[b >> 4];
  line += Digits[b & 0x0F];
}
}  // namespace

void HexWriter::Record(uint8_t type, uint16_t offset, const uint8_t* data, size_t count) {
  std::string line = ":";
  uint8_t sum = 0;
  auto put = [&](uint8_t b) {
    AppendByte(line, b);
    sum = static_cast<uint8_t>(sum + b);
  };
  put(static_cast<uint8_t>(count));
  put(static_cast<uint8_t>(offset >> 8));
  put(static_cast<uint8_t>(offset));
  put(type);
  for (size_t i = 0; i < count; ++i) put(data[i]);
  AppendByte(line, static_cast<uint8_t>(-sum));
  Out.push_back(std::move(line));
}

void HexWriter::Data(uint32_t address, const uint8_t* data, size_t count) {
  while (count > 0) {
    const auto upper = static_cast<uint16_t>(address >> 16);
    if (!HaveUpper || upper != Upper) {
      const uint8_t bytes[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      Record(TypeLinearAddress, 0, bytes, 2);
      HaveUpper = true;
      Upper = upper;
    }
    const size_t toBoundary = RecordBytes - (address % RecordBytes);
    const size_t n = std::min(count, toBoundary);
    Record(TypeData, static_cast<uint16_t>(address), data, n);
    address += static_cast<uint32_t>(n);
    data += n;
    count -= n;
  }
}

std::vector<std::string> HexWriter::Finish() {
  Record(TypeEnd, 0, nullptr, 0);
  return std::move(Out);
}
