#!/usr/bin/env python3
"""Writes a total K7310 image to stdout: MAIN_KIB (the argument) of seeded
bytes for the main processor and 8 KiB for each of the others, in their
slots, as Intel HEX with CR LF line ends. The same seed gives the same file."""
import random, sys
random.seed(7)
def part(base, size):
    out = []
    for offset in range(0, size, 16):
        address = base + offset
        if offset == 0 or (address & 0xFFFF) == 0:
            upper = address >> 16
            record = [2, 0, 0, 4, upper >> 8, upper & 0xFF]
            out.append(":" + "".join("%02X" % b for b in record) + "%02X" % (-sum(record) & 0xFF))
        data = [random.randrange(256) for _ in range(16)]
        record = [16, (address >> 8) & 0xFF, address & 0xFF, 0] + data
        out.append(":" + "".join("%02X" % b for b in record) + "%02X" % (-sum(record) & 0xFF))
    return out
lines = part(0x08000000, int(sys.argv[1]) * 1024)
for slot in (0x08080000, 0x08090000, 0x080A0000):
    lines += part(slot, 8 * 1024)
lines.append(":00000001FF")
print("\r\n".join(lines), end="\r\n")
