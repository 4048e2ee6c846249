// How long a download may take when no --timeout is given: three times the
// wire time of the bytes the run sends and receives, plus a minute for the
// device's own pauses (connects, erases, restarts). The byte counts follow
// the two download protocols block by block; a run that retries needs more,
// which the factor of three leaves room for.
#pragma once

#include <cstdint>

class HexFile;

// Bytes both ways of a K7310 run: per processor with data, every 256-byte
// block written, read back and read again in the verification pass, with the
// commands, addresses and acknowledgements around them, and the page erases.
int64_t K7310RunBytes(const HexFile& image);
// Bytes both ways of a TRX5170L run: the set-up frames, then every block of
// up to 64 bytes in its frame with its answer and a few busy polls.
int64_t Trx5170RunBytes(const HexFile& image);

// The whole run's time-out in seconds at the line's settings.
double RunTimeoutSeconds(int64_t bytes, int32_t baudRate, char parity);

// The longest wait for one answer of a run: 1000 ms plus the wire time of
// the largest answer the device sends (the K7310's 256-byte read-back; the
// TRX5170L's revision answer, which comes at 1200 baud whatever the rate).
double AnswerWaitSeconds(bool k7310, int32_t baudRate, char parity);
// How long the device may stay silent in the middle of a run before the run
// is given up: six answer waits, at least 10 s.
double StallTimeoutSeconds(double answerWaitSeconds);
