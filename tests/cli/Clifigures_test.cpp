// The closing line, and the JSON the command line writes and reads back.
#include <gtest/gtest.h>

#include <cstdint>

#include "cli/Downloadlog.h"
#include "cli/Figuretext.h"
#include "core/Jsonfields.h"
#include "core/Jsonline.h"
#include "cli/Loglines.h"
#include "core/Runlimits.h"
#include "core/Runmeter.h"

namespace {

// How long a device may stay silent in a run: six times the longest wait
// for one answer (1 s plus the largest answer's wire time), at least 10 s.
// The TRX5170L's largest answer comes at 1200 baud whatever the rate.
TEST(StallTimeout, SixAnswerWaitsAtTheLinesRateAndAtLeastTenSeconds) {
  struct Case {
    bool K7310;
    int32_t Baud;
    char Parity;
    double Seconds;
  };
  // Worked numbers: a K7310 at 1200 baud 8E1 answers 256 bytes of 11 bits in 2.347 s, so the wait
  // is 3.347 s and six of them make about 20.1 s. With parity N (10 bits) that is 6 × 3.133 ≈ 18.8
  // s. At 9600 baud six waits come to about 7.8 s, so the 10 s floor applies.
  const Case cases[] = {{true, 1200, 'E', 6 * (1 + 256 * 11 / 1200.0)},
                        {true, 1200, 'N', 6 * (1 + 256 * 10 / 1200.0)},
                        {true, 9600, 'E', 10},
                        {true, 115200, 'E', 10},
                        {false, 1200, 'E', 10},
                        {false, 115200, 'E', 10}};
  for (const Case& c : cases) {
    // Names the device, rate and parity, so a failing case can be told apart from the others.
    SCOPED_TRACE(std::string(c.K7310 ? "K7310 at " : "TRX5170L at ") + std::to_string(c.Baud) + c.Parity);
    EXPECT_NEAR(StallTimeoutSeconds(AnswerWaitSeconds(c.K7310, c.Baud, c.Parity)), c.Seconds, 0.01);
  }
  // The TRX5170L's wait is reckoned at 1200 baud even with the line at 115200: a 15-byte answer of
  // 11 bits takes 0.1375 s, giving 1.1375 s.
  EXPECT_NEAR(AnswerWaitSeconds(false, 115200, 'E'), 1 + 15 * 11 / 1200.0, 0.001);
}

TEST(FigureText, NumbersDurationsAndClosingLines) {
  // INT64_MIN is included because its magnitude does not fit in a positive int64_t, so its digits
  // must still be grouped correctly.
  const std::pair<int64_t, const char*> grouped[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {4036, "4,036"},
                                                     {1234567, "1,234,567"}, {-4036, "-4,036"},
                                                     {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& [value, text] : grouped) EXPECT_EQ(GroupedNumber(value), text);
  // Times are rounded to whole seconds, so 59.6 shows as 1:00. From 3600 s on an hour field is
  // added, as in 3723 → 1:02:03. A negative time shows as "--:--".
  const std::pair<double, const char*> clocks[] = {{0, "0:00"}, {4.4, "0:04"}, {59.6, "1:00"}, {750, "12:30"},
                                                   {3723, "1:02:03"}, {-1, "--:--"}};
  for (const auto& [seconds, text] : clocks) EXPECT_EQ(ClockText(seconds), text);

  TRunFigures f;
  f.UnitsDone = 4036;
  f.UnitsTotal = 4036;
  f.Seconds = 14.6;
  // The rate is 4036 / 14.6 ≈ 276.4, shown as 276. A count of 1 takes the singular "processor",
  // and a count of 0 leaves the processor part out.
  EXPECT_EQ(SummaryLine(true, "verified", f, "bytes", 4, 4), "verified 4,036 bytes in 4 processors in 14.6 s (276 bytes/s)");
  EXPECT_EQ(SummaryLine(true, "verified", f, "bytes", 1, 1), "verified 4,036 bytes in 1 processor in 14.6 s (276 bytes/s)");
  EXPECT_EQ(SummaryLine(true, "downloaded", f, "bytes", 0, 0), "downloaded 4,036 bytes in 14.6 s (276 bytes/s)");
  f.UnitsDone = 1234;
  f.Seconds = 10.24;
  // With the first argument false the line gives done of total for both bytes and processors, and
  // no rate. Seconds keep one decimal, so 10.24 shows as 10.2.
  EXPECT_EQ(SummaryLine(false, "verified", f, "bytes", 1, 4),
            "not finished: 1,234 of 4,036 bytes, 1 of 4 processors verified, in 10.2 s");
  f.Seconds = 0;
  // A zero duration gives a rate of 0 rather than a division by zero.
  EXPECT_EQ(SummaryLine(true, "downloaded", f, "bytes", 0, 0), "downloaded 1,234 bytes in 0.0 s (0 bytes/s)");
}

TEST(JsonLine, EveryByteOfATextSurvivesTheRoundTrip) {
  std::string every;
  // Bytes 1 to 255: control characters, the quote, the backslash and every high byte.
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  const std::string texts[] = {"", "plain", "quote \" backslash \\ slash /", "CR\rLF\n tab\t", every};
  for (const std::string& text : texts) {
    // The name given to the constructor comes back as the "event" field.
    const std::string line = TJsonLine("failure").Text("line", text).Integer("n", -5).Get();
    // One line, printable ASCII only.
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
    // ReadJsonFields hands back each top-level value as text: strings unescaped, numbers as
    // written.
    std::map<std::string, std::string> fields;
    ASSERT_TRUE(ReadJsonFields(line, fields)) << line;
    EXPECT_EQ(fields["event"], "failure");
    EXPECT_EQ(fields["line"], text);
    EXPECT_EQ(fields["n"], "-5");
  }
}

TEST(JsonLine, NumbersNullsArraysAndObjectsAsTheirJsonText) {
  // Number rounds to the given digits, so 12.345 becomes 12.3. With its fourth argument true, -1
  // becomes null. Raw inserts its text as it stands.
  const std::string line = TJsonLine("progress")
                               .Number("percent", 12.345, 1)
                               .Number("left_s", -1, 1, true)
                               .Bool("ok", false)
                               .Texts("parts", {"Main processor", "a,b]"})
                               .Raw("inner", TJsonLine().Text("k", "}").Get())
                               .Get();
  EXPECT_EQ(line, "{\"event\":\"progress\",\"percent\":12.3,\"left_s\":null,\"ok\":false,"
                  "\"parts\":[\"Main processor\",\"a,b]\"],\"inner\":{\"k\":\"}\"}}");
  std::map<std::string, std::string> fields;
  ASSERT_TRUE(ReadJsonFields(line, fields));
  // Values that are not strings come back as their JSON text. A "]" or "}" inside a quoted string
  // does not end the value.
  EXPECT_EQ(fields["percent"], "12.3");
  EXPECT_EQ(fields["left_s"], "null");
  EXPECT_EQ(fields["parts"], "[\"Main processor\",\"a,b]\"]");
  EXPECT_EQ(fields["inner"], "{\"k\":\"}\"}");
  // The inputs are empty text, an array, an unclosed object, a missing colon, an unclosed string,
  // and text that is not JSON: each must be refused.
  for (const char* broken : {"", "[]", "{\"a\":1", "{\"a\" 1}", "{\"a\":\"x}", "not json"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(ReadJsonFields(broken, fields));
  }
}

TEST(LogLines, PiecesMakeWholeLines) {
  // Pieces are held until a line end arrives, so Add returns only whole lines.
  TLogLines lines;
  EXPECT_TRUE(lines.Add(" 12  ").empty());
  EXPECT_TRUE(lines.Add("7           ").empty());
  // CR LF and a lone LF each end a line. The empty line is dropped, and spaces inside and around a
  // line are kept.
  EXPECT_EQ(lines.Add("7\r\nRdMemLen: No Ack: 1f\r\n\r\nlast\nopen"),
            (std::vector<std::string>{" 12  7           7", "RdMemLen: No Ack: 1f", "last"}));
  // TakeRest hands over the unended remainder and empties it, so the second call gets "".
  EXPECT_EQ(lines.TakeRest(), "open");
  EXPECT_EQ(lines.TakeRest(), "");
  // A CR and an LF arriving in separate calls still yield no empty line.
  EXPECT_EQ(lines.Add("\r"), std::vector<std::string>{});
  EXPECT_EQ(lines.Add("\n"), std::vector<std::string>{});
}

TEST(PortLog, EachPortItsOwnLogFile) {
  // A leading "/dev/" or "/" is dropped, every later "/" or ":" becomes "-", and "com12" is
  // upper-cased while device paths keep their case.
  const std::pair<const char*, const char*> cases[] = {
      {"COM7", "LOG-COM7.TXT"},
      {"com12", "LOG-COM12.TXT"},
      {"/dev/ttyUSB0", "LOG-ttyUSB0.TXT"},
      {"/dev/pts/3", "LOG-pts-3.TXT"},
      {"/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", "LOG-serial-by-id-usb-FTDI_FT232R_A50285BI-if00-port0.TXT"},
      {"/tmp/odd:name", "LOG-tmp-odd-name.TXT"},
  };
  for (const auto& [port, log] : cases) EXPECT_EQ(PortLogFileName(port), log) << port;
}

}  // namespace
