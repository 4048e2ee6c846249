/*
 * Converts the model's single-byte texts to UTF-16 for the system and back. AnsiToWide keeps a
 * strict UTF-8 reading when the whole text passes it and otherwise widens each byte alone;
 * WideToLatin1 narrows each UTF-16 unit to one byte.
 */
#include "win/Wintext.h"

#include <cstdint>

namespace {

// The code points of valid UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF) as UTF-16; false for anything else.
bool DecodeUtf8(const std::string& text, std::wstring& wide) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int more = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      cp = lead & 0x07;
    } else {
      return false;
    }
    // The last continuation byte would sit at i + more; a lone "\xC3" at the end (i 0, more 1,
    // size 1) fails here.
    if (i + more >= text.size() && more > 0) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // For "\xC3\xA9", cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (next & 0x3F);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // U+1F600 leaves 0xF600, giving 0xD83D then 0xDE00.
      wide.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(cp));
    }
    i += 1 + more;
  }
  return true;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  if (DecodeUtf8(text, wide)) return wide;
  // Replaces whatever the failed decode had already appended.
  wide.assign(text.size(), L'\0');
  for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return wide;
}

std::string WideToLatin1(const std::wstring& text) {
  std::string narrow(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) narrow[i] = text[i] < 256 ? static_cast<char>(text[i]) : '?';
  return narrow;
}
