/*
 * Checks a file the user chose and, when it cannot be taken, says why in one error box with an OK
 * button and returns true; on false nothing was shown. The unreadable case relies on
 * ReadOpenFailure giving an empty cause for a file that opens; the Intel HEX case reads the
 * HexFile's load report and kept lines; the text case looks only for a non-blank line. Every box
 * names the file by its last path part, except the unreadable one, which shows the full path.
 */
#include "desk/Filerefusals.h"

#include <algorithm>
#include <filesystem>

#include "desk/Dialogs.h"
#include "files/Fileio.h"
#include "hex/Hexfile.h"

namespace {

// The start of a line as the box quotes it: printable characters only, at
// most this many.
constexpr size_t QuotedLength = 40;

void Refuse(const std::string& text) { Dialogs().MessageBox(text, "Error", TMsgIcon::Error, mbOK); }

// The file's own name: the box is about the file the user just chose.
std::string NameOf(const std::string& fileName) {
  // A path ending in a separator has an empty filename part, so the whole text is used instead.
  const std::string name = std::filesystem::path(fileName).filename().string();
  return name.empty() ? fileName : name;
}

std::string Quoted(const std::string& line) {
  std::string text;
  // Only the first QuotedLength bytes are shown, and control bytes and DEL become '?'. A binary
  // file's line therefore cannot break the box's text: a 50-character line shows 40 characters and
  // then "...".
  for (char c : line.substr(0, QuotedLength)) {
    const auto u = static_cast<unsigned char>(c);
    text += u >= 0x20 && u != 0x7F ? c : '?';
  }
  if (line.size() > QuotedLength) text += "...";
  return "\"" + text + "\"";
}

bool Blank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

bool RefuseUnreadableFile(const std::string& fileName) {
  const std::string cause = ReadOpenFailure(fileName);
  if (cause.empty()) return false;
  Refuse("Could not open file\r\n" + fileName + "\r\n" + cause);
  return true;
}

bool RefuseNonHexFile(const HexFile& image, const std::string& fileName) {
  const HexLoadReport& report = image.Report();
  // An empty report is refused as empty before the record test, so an empty file is never called
  // "not Intel HEX".
  if (report.Empty()) {
    Refuse(NameOf(fileName) + " is empty");
    return true;
  }
  // A file with at least one record passes here, even when some of its lines have problems.
  if (!report.NoRecord()) return false;
  std::string where;
  const std::vector<std::string>* lines = image.Lines();
  if (!report.ProblemLines.empty()) {
    const int first = report.ProblemLines.front();
    where = " (line " + std::to_string(first);
    // ProblemLines counts from 1. The guard keeps a number beyond the kept lines, or a file
    // without kept lines, to the number alone.
    if (lines && first >= 1 && first <= static_cast<int>(lines->size())) where += ": " + Quoted((*lines)[first - 1]);
    where += ")";
  }
  Refuse(NameOf(fileName) + " is not an Intel HEX file" + where);
  return true;
}

bool RefuseEmptyTextFile(const std::vector<std::string>& lines, const std::string& fileName) {
  // No lines at all also counts as empty, since all_of holds on an empty range.
  if (!std::all_of(lines.begin(), lines.end(), Blank)) return false;
  Refuse(NameOf(fileName) + " is empty");
  return true;
}
