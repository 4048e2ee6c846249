// The live progress line on a terminal of 80 columns: it never reaches the
// last column (a wrapped line is not redrawn in place); and into a file it
// is plain lines without control characters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/Progress.h"
#include "tests/support/Pty.h"

namespace {

TRunFigures Figures(double fraction) {
  TRunFigures f;
  f.Fraction = fraction;
  f.UnitsTotal = 1234567;
  f.UnitsDone = static_cast<int64_t>(fraction * 1234567);
  f.Seconds = 123;
  f.Rate = 11234;
  f.SecondsLeft = 456;
  return f;
}

// What the live line put on screen, as the rows between line ends and
// carriage returns, without the erase-line sequence.
std::vector<std::string> Rows(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  for (size_t at; (at = text.find("\033[K")) != std::string::npos;) text.erase(at, 3);
  std::vector<std::string> rows(1);
  for (char c : text) {
    if (c == '\r' || c == '\n')
      rows.emplace_back();
    else
      rows.back() += c;
  }
  return rows;
}

TEST(LiveLine, FitsTheTerminalWidth) {
  for (int columns : {80, 40, 20}) {
    SCOPED_TRACE(columns);
    TestPty pty;
    ASSERT_TRUE(pty.IsOpen());
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 30;
    ASSERT_EQ(::ioctl(pty.Master(), TIOCSWINSZ, &size), 0);
    const int fd = ::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    FILE* out = ::fdopen(fd, "w");
    ASSERT_NE(out, nullptr);
    {
      TProgress progress(out);
      ASSERT_TRUE(progress.IsLive());
      // The longest texts a K7310 run shows, and a step without figures.
      const TRunFigures early = Figures(0.1), late = Figures(0.9);
      progress.Show("Downloading", "12345", "Loadcell communication", 100, 1000, &early);
      progress.Show("Verifying", "65536", "Loadcell communication", 900, 1000, &late);
      progress.Show("Final reboot: Connecting", "", "", -1, 0);
      progress.Error("qmss download: an error line stays on a line of its own");
    }
    std::fclose(out);
    const std::vector<std::string> rows = Rows(pty.ReadUntilQuiet());
    const std::string error = "qmss download: an error line stays on a line of its own";
    bool sawFigures = false, sawError = false;
    for (const std::string& row : rows) {
      // The error is a line of its own, whole, which the terminal may wrap:
      // nothing redraws it.
      if (row == error) {
        sawError = true;
        continue;
      }
      EXPECT_LT(static_cast<int>(row.size()), columns) << row;
      if (row.rfind("Verifying", 0) == 0) sawFigures = true;
    }
    EXPECT_TRUE(sawFigures);
    EXPECT_TRUE(sawError);
  }
}

TEST(LiveLine, PlainLinesIntoAFile) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    TProgress progress(out);
    EXPECT_FALSE(progress.IsLive());
    const TRunFigures f = Figures(0.5);
    progress.Show("Downloading", "12345", "Main processor", 500, 1000, &f);
    progress.Show("Verifying", "0", "Main processor", 0, 1000, &f);
  }
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  EXPECT_EQ(text, "Downloading  Main processor  500 of 1000 bytes (50%)\nVerifying  Main processor  0 of 1000 bytes (0%)\n");
}

}  // namespace
