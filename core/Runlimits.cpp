#include "core/Runlimits.h"

#include <algorithm>

#include "comm/Commswdl5170.h"
#include "comm/K7310map.h"
#include "comm/Wiretime.h"
#include "core/Operations.h"
#include "core/Runparts.h"
#include "hex/Hexfile.h"

namespace {

constexpr int64_t K7310Block = 256;
// A write: command (2) + address (5) + count, data, check (n + 2), three
// acknowledgements; a read: command (2) + address (5) + count (2), three
// acknowledgements and the n bytes. The verification pass reads again.
constexpr int64_t K7310WriteOverhead = 2 + 5 + 2 + 3;
constexpr int64_t K7310ReadOverhead = 2 + 5 + 2 + 3;
// An erase: command (2) + page list (3), two acknowledgements.
constexpr int64_t K7310EraseBytes = 2 + 3 + 2;
// Connect, route and Go with their answers.
constexpr int64_t K7310PartOverhead = 32;

constexpr int64_t Trx5170Block = 64;
// A block frame: start, length, address, command, block address (4), check;
// its answer frame of 6 data bytes; busy polls of 5 out and 10 back.
constexpr int64_t Trx5170BlockOverhead = 9 + 11;
constexpr int64_t Trx5170PollsPerBlock = 3;
constexpr int64_t Trx5170PollBytes = 5 + 10;
// Connect, revision, rate change and the unlock signature with answers.
constexpr int64_t Trx5170SetupBytes = 160;

// The largest answers: a K7310 read-back block; the TRX5170L's revision
// answer frame (10 data bytes), sent while the line is still at 1200 baud.
constexpr int64_t K7310LargestAnswer = K7310Block;
constexpr int64_t Trx5170LargestAnswer = 5 + 10;
constexpr int32_t Trx5170StartRate = 1200;

constexpr double AnswerSeconds = 1;
constexpr double StallAnswers = 6;
constexpr double LeastStallSeconds = 10;

constexpr double WireFactor = 3;
constexpr double FixedSeconds = 60;

int64_t Blocks(int64_t bytes, int64_t block) { return (bytes + block - 1) / block; }

}  // namespace

int64_t K7310RunBytes(const HexFile& image) {
  int64_t total = 0;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const int64_t used = ProcessorUsedLength(image, p);
    if (used <= 0) continue;
    const int64_t blocks = Blocks(used, K7310Block);
    total += K7310PartOverhead + 3 * used + blocks * (K7310WriteOverhead + 2 * K7310ReadOverhead) +
             Blocks(used, K7310Processors[p].PageSize) * K7310EraseBytes;
  }
  return total;
}

int64_t Trx5170RunBytes(const HexFile& image) {
  const int64_t used = CmSwDl5170::DataBytes(image);
  return Trx5170SetupBytes + used +
         Blocks(used, Trx5170Block) * (Trx5170BlockOverhead + Trx5170PollsPerBlock * Trx5170PollBytes);
}

double RunTimeoutSeconds(int64_t bytes, int32_t baudRate, char parity) {
  const double wireSeconds =
      static_cast<double>(WireTime(static_cast<size_t>(bytes), baudRate, parity).count()) / 1e6;
  return WireFactor * wireSeconds + FixedSeconds;
}

double RunEstimateSeconds(uint8_t operation, const HexFile& image, int32_t baudRate, char parity) {
  int64_t bytes = 0;
  if (operation == OpSwDlK7310) bytes = K7310RunBytes(image);
  if (operation == OpSwDlTrx5170) bytes = Trx5170RunBytes(image);
  return static_cast<double>(WireTime(static_cast<size_t>(bytes), baudRate, parity).count()) / 1e6;
}

double AnswerWaitSeconds(bool k7310, int32_t baudRate, char parity) {
  const int64_t bytes = k7310 ? K7310LargestAnswer : Trx5170LargestAnswer;
  const int32_t rate = k7310 || baudRate <= 0 ? baudRate : std::min(baudRate, Trx5170StartRate);
  return AnswerSeconds + static_cast<double>(WireTime(static_cast<size_t>(bytes), rate, parity).count()) / 1e6;
}

double StallTimeoutSeconds(double answerWaitSeconds) {
  return std::max(LeastStallSeconds, StallAnswers * answerWaitSeconds);
}

TRunLimits RunLimitsFor(uint8_t operation, const HexFile* image, int32_t baudRate, char parity,
                        double connectSeconds) {
  TRunLimits limits;
  switch (operation) {
    case OpSwDlK7310:
    case OpSwDlTrx5170: {
      const bool k7310 = operation == OpSwDlK7310;
      limits.ConnectSeconds = connectSeconds;
      limits.StallSeconds = StallTimeoutSeconds(AnswerWaitSeconds(k7310, baudRate, parity));
      if (image) limits.RunSeconds = RunTimeoutSeconds(k7310 ? K7310RunBytes(*image) : Trx5170RunBytes(*image), baudRate, parity);
      break;
    }
    case OpParDl:
      limits.ConnectSeconds = connectSeconds;
      // Parameter frames are as short as the TRX5170L's revision answer.
      limits.StallSeconds = StallTimeoutSeconds(AnswerWaitSeconds(false, baudRate, parity));
      break;
    default:
      break;
  }
  return limits;
}
