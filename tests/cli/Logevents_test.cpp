// Which --json event a log line becomes: a failed reply is a retry, what
// failed is a failure, and the rest is a log line.
#include <gtest/gtest.h>

#include "cli/Logevents.h"

namespace {

TEST(LogEvents, EachLineItsEvent) {
  struct Case {
    const char* Line;
    TLogEvent Event;
  };
  const Case cases[] = {
      {"RdMemLen: No Ack: 1f", TLogEvent::Retry},
      {"EraseMemComm: timeout: ", TLogEvent::Retry},
      {"WrMemData: Timeout", TLogEvent::Retry},
      {"VerRdMemData: Length: 12 256", TLogEvent::Retry},
      {"GoAck: No Ack: 00", TLogEvent::Retry},
      {"Communication: Could not read (STX) port", TLogEvent::Failure},
      {"/dev/ttyUSB0 has hung up: the device is gone. Plug it in again, then start the run again.", TLogEvent::Failure},
      {"COM7 (/dev/ttyUSB0) is in use by process 2211 (minicom). Close that program, then try again.",
       TLogEvent::Failure},
      {"Run ended: Software Download - K7310, total.hex, COM7: verified, 10403 bytes, 14.2 s", TLogEvent::Log},
      {"Run ended: Software Download - K7310, total.hex, COM7: failed: Communication: Could not transmit data",
       TLogEvent::Log},
      {"COM7 is open again", TLogEvent::Log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(LogEventOf(c.Line), c.Event);
  }
  EXPECT_STREQ(LogEventName(TLogEvent::Retry), "retry");
  EXPECT_STREQ(LogEventName(TLogEvent::Failure), "failure");
  EXPECT_STREQ(LogEventName(TLogEvent::Log), "log");
}

}  // namespace
