// The model's texts are single-byte ANSI (Latin-1): each byte is the code
// point of the same number, so the wide texts of the controls follow byte by byte.
#pragma once

#include <string>

std::wstring Latin1ToWide(const std::string& text);
// Characters above 255 become '?'.
std::string WideToLatin1(const std::wstring& text);
