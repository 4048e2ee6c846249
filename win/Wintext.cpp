#include "win/Wintext.h"

std::wstring Latin1ToWide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return wide;
}

std::string WideToLatin1(const std::wstring& text) {
  std::string narrow(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) narrow[i] = text[i] < 256 ? static_cast<char>(text[i]) : '?';
  return narrow;
}
