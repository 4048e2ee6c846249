// CRC-32 as zlib, PNG and Ethernet compute it (reflected polynomial
// 0xEDB88320, start and final XOR 0xFFFFFFFF): the short checksum
// technicians compare by eye.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 to start) over count bytes.
uint32_t Crc32(const void* data, size_t count, uint32_t crc = 0);
