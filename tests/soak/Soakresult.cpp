/*
 * Turns a SoakResult into "key value" lines and back. FormatSoakResult writes one line per field,
 * one "fault" line per fault kind in enum order, the two texts only when not empty, and a closing
 * "end" line. ParseSoakResult reads those lines into a result, and a run name is "kind:seed" both
 * in the "run" line and on the command line. A result counts as read only once its "end" line has
 * been reached.
 */
#include "tests/soak/Soakresult.h"

#include <cstdlib>
#include <sstream>

std::string SoakRunName(SimKind kind, uint64_t seed) { return std::string(SimKindName(kind)) + ":" + std::to_string(seed); }

bool ParseSoakRunName(const std::string& text, SimKind& kind, uint64_t& seed) {
  const size_t colon = text.find(':');
  // A missing colon, or nothing after it (as in "k7310:"), is not a run name.
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  if (!ParseSimKind(text.substr(0, colon), kind)) return false;
  const std::string digits = text.substr(colon + 1);
  // With at most 19 digits the value stays below 2^64, so std::stoull cannot throw; the empty case
  // was rejected above.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19) return false;
  seed = std::stoull(digits);
  return true;
}

namespace {

// Failure and error texts may hold line ends; they are kept on one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

}  // namespace

std::string FormatSoakResult(const SoakResult& r) {
  std::ostringstream out;
  out << "run " << SoakRunName(r.Kind, r.Seed) << "\n"
      << "verified " << r.Verified << "\n"
      << "hung " << r.Hung << "\n"
      << "wrong " << r.Wrong << "\n"
      << "disconnected " << r.Disconnected << "\n"
      << "rebuilt " << r.Rebuilt << "\n"
      << "seconds " << r.Seconds << "\n";
  for (int i = 0; i < kSimFaultKinds; ++i) out << "fault " << SimFaultName(static_cast<SimFault>(i)) << " " << r.Faults[i] << "\n";
  // Absent lines leave PortError and Failure as the caller's result had them.
  if (!r.PortError.empty()) out << "port_error " << OneLine(r.PortError) << "\n";
  if (!r.Failure.empty()) out << "failure " << OneLine(r.Failure) << "\n";
  out << "end\n";
  return out.str();
}

bool ParseSoakResult(const std::string& text, SoakResult& r) {
  std::istringstream in(text);
  bool named = false;
  // The value is everything after the first space; unknown keys are skipped, and nothing after
  // "end" is read.
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "run") {
      named = ParseSoakRunName(value, r.Kind, r.Seed);
    } else if (key == "verified") {
      r.Verified = value == "1";
    } else if (key == "hung") {
      r.Hung = value == "1";
    } else if (key == "wrong") {
      r.Wrong = value == "1";
    } else if (key == "disconnected") {
      r.Disconnected = value == "1";
    } else if (key == "rebuilt") {
      r.Rebuilt = value == "1";
    } else if (key == "seconds") {
      r.Seconds = std::strtod(value.c_str(), nullptr);
    } else if (key == "fault") {
      std::istringstream fields(value);
      std::string name;
      int count = 0;
      // An unreadable count gives 0, and a name that matches no fault kind changes nothing.
      fields >> name >> count;
      for (int i = 0; i < kSimFaultKinds; ++i)
        if (name == SimFaultName(static_cast<SimFault>(i))) r.Faults[i] = count;
    } else if (key == "port_error") {
      r.PortError = value;
    } else if (key == "failure") {
      r.Failure = value;
    } else if (key == "end") {
      // A later "run" line that fails to parse clears named, so the last one decides.
      return named;
    }
  }
  // Text without "end", such as a file cut off mid-write, is incomplete.
  return false;
}
