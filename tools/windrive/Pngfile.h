// Writes 24-bit RGB pictures as PNG files, uncompressed (stored deflate
// blocks): no image library is needed, and a screenshot of a few hundred
// kilobytes is no burden.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: width * height * 3 bytes, rows top to bottom. False when the file
// cannot be written.
bool WritePng(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgb);
