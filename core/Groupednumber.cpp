#include "core/Groupednumber.h"

std::string GroupedNumber(int64_t value) {
  // Digits from the right, a comma before every third; built backwards so
  // that nothing is inserted into the middle of a string.
  uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string reversed;
  int count = 0;
  do {
    if (count > 0 && count % 3 == 0) reversed.push_back(',');
    reversed.push_back(static_cast<char>('0' + rest % 10));
    rest /= 10;
    ++count;
  } while (rest > 0);
  if (value < 0) reversed.push_back('-');
  return std::string(reversed.rbegin(), reversed.rend());
}
