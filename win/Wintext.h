// The model's texts are single bytes: a text that is valid UTF-8 is shown as
// UTF-8 (the progress texts, names typed on a newer system), any other as
// Latin-1, each byte the code point of the same number (parameter files and
// HEX files from the devices' own tools).
#pragma once

#include <string>

std::wstring AnsiToWide(const std::string& text);
// Back to single bytes, as Latin-1: characters above 255 become '?'.
std::string WideToLatin1(const std::wstring& text);
