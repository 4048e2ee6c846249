// The expected byte trace of a download of one main-processor part with
// every reply an acknowledge: what the host sends and the device answers,
// in order, consecutive bytes of one direction taken together.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/k7310/Scripteddevice.h"

std::vector<TTraceChunk> MainPartTrace(const std::vector<uint8_t>& part);
// Appends bytes of one direction, joined to the last chunk when it has the same.
void AppendTrace(std::vector<TTraceChunk>& trace, bool fromHost, const std::vector<uint8_t>& bytes);

// The route check's bytes after a processor behind the main processor has
// answered its connect: a read of one byte at 0x08010000, whose address its
// boot loader refuses.
void AppendRouteCheck(std::vector<TTraceChunk>& trace);

// The check after the main processor has answered its connect: a read of one
// byte at 0x08010000, which only the main processor's boot loader answers
// (held: the byte its flash holds there).
std::vector<TTraceChunk> MainCheckTrace(uint8_t held = 0xFF);

// The trace of a part behind the main processor: the route byte and its
// echo, the connect, the route check, then the dialogue of a main-processor
// part after its connect through Go.
std::vector<TTraceChunk> RoutedPartTrace(uint8_t routeByte, const std::vector<uint8_t>& part);
