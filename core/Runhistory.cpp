#include "core/Runhistory.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include "core/Jsonfields.h"

namespace {

// The outcome of a record line. As the record's writer spells it, the key
// and its word read "outcome":"<word>" (in a text value every quote is
// escaped, so the key cannot be met inside one); a line written otherwise
// (blanks around the colon) is read field by field.
bool FindOutcome(std::string_view line, std::string& outcome) {
  constexpr std::string_view key = "\"outcome\":\"";
  const size_t at = line.find(key);
  if (at != std::string_view::npos) {
    const size_t from = at + key.size();
    const size_t end = line.find_first_of("\"\\", from);
    if (end != std::string_view::npos && line[end] == '"') {
      outcome.assign(line.substr(from, end - from));
      return true;
    }
  }
  return JsonFieldOf(std::string(line), "outcome", outcome);
}

}  // namespace

bool TRunHistory::Load(const std::string& file, std::string& error, size_t maxBytes) {
  Text.clear();
  Lines.clear();
  Outcomes.clear();
  Skipped = 0;
  Cut = false;
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) return true;  // no run yet in this folder
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "Cannot read " + file + ": " + std::strerror(errno);
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  std::streamoff from = 0;
  if (size > static_cast<std::streamoff>(maxBytes)) {
    from = size - static_cast<std::streamoff>(maxBytes);
    Cut = true;
  }
  in.seekg(from);
  Text.resize(static_cast<size_t>(size - from));
  if (!in.read(Text.data(), static_cast<std::streamsize>(Text.size()))) {
    error = "Cannot read " + file + ": " + std::strerror(errno);
    Text.clear();
    return false;
  }
  // A cut file starts in the middle of a line: from the next one on.
  size_t at = 0;
  if (Cut) {
    const size_t first = Text.find('\n');
    at = first == std::string::npos ? Text.size() : first + 1;
  }
  std::string outcome;
  std::map<std::string, uint16_t> known;
  while (at < Text.size()) {
    size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    size_t length = end - at;
    if (length > 0 && Text[at + length - 1] == '\r') --length;
    if (length > 0) {
      auto word = known.end();
      if (FindOutcome(std::string_view(Text).substr(at, length), outcome)) {
        word = known.find(outcome);
        if (word == known.end() && Outcomes.size() < UINT16_MAX) {
          word = known.emplace(outcome, static_cast<uint16_t>(Outcomes.size())).first;
          Outcomes.push_back(outcome);
        }
      }
      if (word != known.end())
        Lines.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(length), word->second});
      else
        ++Skipped;
    }
    at = end + 1;
  }
  return true;
}

const std::string& TRunHistory::Outcome(size_t index) const { return Outcomes[At(index).Outcome]; }

std::map<std::string, std::string> TRunHistory::Fields(size_t index) const {
  const TLine& line = At(index);
  std::map<std::string, std::string> fields;
  ReadJsonFields(Text.substr(line.Offset, line.Length), fields);
  return fields;
}
