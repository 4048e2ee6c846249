// The limits a run is held to (TRunSupervisor watches them), and the
// figures they follow from. A download may take three times the wire time of
// the bytes the run sends and receives, plus a minute for the device's own
// pauses (connects, erases, restarts). The byte counts follow the two
// download protocols block by block; a run that retries needs more, which
// the factor of three leaves room for. A device may stay silent for six of
// its longest answer waits. How long a run waits for the first byte is the
// host's to say: a technician at the desktop app may still be switching the
// scale on, a line station gives up sooner.
#pragma once

#include <cstdint>

class HexFile;

struct TRunLimits {
  double ConnectSeconds = 0;  // no byte at all from the device since the run started; 0: no limit
  double StallSeconds = 0;    // no byte for this long once the device has answered; 0: no limit
  double RunSeconds = 0;      // the whole run; 0: no limit

  bool operator==(const TRunLimits&) const = default;
};

// Bytes both ways of a K7310 run: per processor with data, every 256-byte
// block written, read back and read again in the verification pass, with the
// commands, addresses and acknowledgements around them, and the page erases.
int64_t K7310RunBytes(const HexFile& image);
// Bytes both ways of a TRX5170L run: the set-up frames, then every block of
// up to 64 bytes in its frame with its answer and a few busy polls.
int64_t Trx5170RunBytes(const HexFile& image);

// The whole run's time-out in seconds at the line's settings.
double RunTimeoutSeconds(int64_t bytes, int32_t baudRate, char parity);
// How long a firmware download of image (operation 1 or 2, core/Operations.h)
// takes at least at the line's settings: the wire time of the bytes it moves.
// At the low rates the estimate matters for, the line is what takes the
// time. 0 for the other operations, whose length the device decides, and for
// a rate that is not positive.
double RunEstimateSeconds(uint8_t operation, const HexFile& image, int32_t baudRate, char parity);

// The longest wait for one answer of a run: 1000 ms plus the wire time of
// the largest answer the device sends (the K7310's 256-byte read-back; the
// TRX5170L's revision answer, which comes at 1200 baud whatever the rate).
double AnswerWaitSeconds(bool k7310, int32_t baudRate, char parity);
// How long the device may stay silent in the middle of a run before the run
// is given up: six answer waits, at least 10 s.
double StallTimeoutSeconds(double answerWaitSeconds);

// The limits of a run of operation (core/Operations.h) at the line's rate
// and parity, with the host's connect limit: a firmware download is given
// its run time-out from image and the stall limit from the rate; the
// parameter download the stall limit (its length depends on the device, not
// on the line); the parameter upload none, as it receives until it is
// stopped.
TRunLimits RunLimitsFor(uint8_t operation, const HexFile* image, int32_t baudRate, char parity,
                        double connectSeconds);
