#include "cli/Progress.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cli/Figuretext.h"
#include "cli/Terminal.h"

namespace {

constexpr int BarWidth = 24;
constexpr int NarrowBarWidth = 10;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);

std::string Bar(double fraction, int width = BarWidth) {
  const int filled = std::clamp(static_cast<int>(fraction * width), 0, width);
  return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.') +
         "]";
}
}  // namespace

TProgress::TProgress(FILE* out, const char* unitWord)
    : Out(out), UnitWord(unitWord), Live(IsLiveTerminal(out)) {}

std::string TProgress::PartText(const std::string& state, const std::string& unit, long done, long total) const {
  std::string text = state;
  if (!unit.empty()) text += "  " + unit;
  if (total > 0 && done >= 0) {
    // A channel may count past the last data (a scan window); show the end.
    if (done > total) done = total;
    const long percent = done * 100 / total;
    if (Live) text += "  " + Bar(static_cast<double>(done) / static_cast<double>(total));
    text += "  " + std::to_string(done) + " of " + std::to_string(total) + " " + UnitWord + " (" +
            std::to_string(percent) + "%)";
  }
  return text;
}

std::string TProgress::LiveText(const std::string& state, const std::string& unit, const TRunFigures& f,
                                int columns) const {
  const std::string head = unit.empty() ? state : state + "  " + unit;
  const std::string percent = std::to_string(static_cast<int>(f.Fraction * 100)) + "%";
  const std::string counts = GroupedNumber(f.UnitsDone) + " of " + GroupedNumber(f.UnitsTotal) + " " + UnitWord;
  const std::string rate = GroupedNumber(std::lround(f.Rate)) + " " + UnitWord + "/s";
  const std::string left = ClockText(f.SecondsLeft) + " left";
  // The whole line where it fits; on a narrower terminal a shorter bar, then
  // without the rate and the time elapsed, then without the bar.
  const std::string candidates[] = {
      head + "  " + Bar(f.Fraction) + " " + percent + "  " + counts + "  " + rate + "  " + ClockText(f.Seconds) +
          " elapsed  " + left,
      head + "  " + Bar(f.Fraction, NarrowBarWidth) + " " + percent + "  " + counts + "  " + rate + "  " + left,
      head + "  " + Bar(f.Fraction, NarrowBarWidth) + " " + percent + "  " + counts + "  " + left,
      head + "  " + percent + "  " + counts + "  " + left,
  };
  for (const std::string& text : candidates)
    if (static_cast<int>(text.size()) < columns) return text;
  return FitToColumns(candidates[std::size(candidates) - 1], columns);
}

void TProgress::Show(const std::string& state, const std::string& address, const std::string& unit, long done,
                     long total, const TRunFigures* overall) {
  if (Quiet) return;
  const std::string step = state + '\n' + unit;
  const long tenth = total > 0 && done >= 0 ? (done >= total ? 10 : done * 10 / total) : -1;
  const bool newStep = step != LastStep;
  if (!Live) {
    if (newStep || tenth != LastTenth) Put(PartText(state, unit, done, total) + "\n");
  } else {
    // Never wider than the terminal: a wrapped line is not redrawn in place.
    const int columns = TerminalColumns(Out);
    std::string text;
    if (overall) {
      text = LiveText(state, unit, *overall, columns);
    } else {
      // Without a byte count, the channel's address text is still worth showing.
      text = PartText(state, unit, done, total);
      if (total <= 0 && !address.empty()) text += "  " + address;
      text = FitToColumns(text, columns);
    }
    Pending = text;
    const auto now = std::chrono::steady_clock::now();
    if (newStep || now - LastDraw >= RedrawInterval) {
      Put("\r\033[K" + Pending);
      LineOpen = true;
      LastDraw = now;
      Pending.clear();
    }
  }
  LastStep = step;
  LastTenth = tenth;
}

void TProgress::Put(const std::string& text) {
  std::fputs(text.c_str(), Out);
  std::fflush(Out);
}

void TProgress::Message(const std::string& text) {
  if (Quiet) return;
  Error(text);
}

void TProgress::Error(const std::string& text) {
  End();
  Put(text + "\n");
}

void TProgress::End() {
  if (!LineOpen) return;
  if (!Pending.empty()) Put("\r\033[K" + Pending);
  Put("\n");
  LineOpen = false;
  Pending.clear();
}
