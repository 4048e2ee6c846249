/*
 * Shows warning boxes for files that loaded with problems: hex load reports, oversized parameter
 * line numbers and overlong parameter values. Both Accept functions return true without a box when
 * nothing was found; otherwise they return true only on Yes, with No the default button.
 */
#include "desk/Loadwarnings.h"

#include "desk/Dialogs.h"
#include "core/Parameterindex.h"
#include "hex/Hexfile.h"

namespace {
constexpr const char* WarningCaption = "Warning";
}

bool AcceptHexLoadReport(const HexLoadReport& report, const std::string& fileName) {
  if (report.Clean()) return true;
  // One question for whatever the report found. A damaged file, or one
  // whose data the image would leave out, is loaded only on purpose: Enter
  // answers No.
  std::string text;
  // Record problems lead the text, and any outside data follows them. Otherwise only the outside
  // text is shown.
  if (report.HasRecordProblems()) {
    text = "The file\r\n" + fileName + "\r\nhas " + report.RecordProblemText() + ".\r\n";
    if (report.HasOutside()) text += report.OutsideText() + ".\r\n";
  } else {
    text = "In the file\r\n" + fileName + "\r\n" + report.OutsideText() + ".\r\n";
  }
  text += "Load anyway?";
  return Dialogs().MessageBox(text, WarningCaption, TMsgIcon::Warning, mbYes | mbNo, mbNo) == mbYes;
}

std::string MarkedFileName(const HexFile& image) {
  // Only record problems mark the name; data outside the image alone leaves it plain.
  if (!image.Report().HasRecordProblems()) return image.FileName();
  return image.FileName() + " (damaged records)";
}

void WarnOversizedParameterLines(const std::vector<int>& lines, const std::string& fileName) {
  if (lines.empty()) return;
  std::string list;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) list += i + 1 == lines.size() ? " and " : ", ";
    list += std::to_string(lines[i]);
  }
  // The wording is singular for one line and plural for several.
  const bool one = lines.size() == 1;
  const std::string text = std::string(one ? "Line " : "Lines ") + list + " of the file\r\n" + fileName +
                           "\r\n" + (one ? "holds a parameter number" : "hold parameter numbers") +
                           " above 65535, which the device cannot address. " +
                           (one ? "This line" : "These lines") + " will be skipped.";
  Dialogs().MessageBox(text, WarningCaption, TMsgIcon::Warning, mbOK);
}

bool AcceptLongParameterValues(const std::vector<TLongParameterValue>& values) {
  if (values.empty()) return true;
  std::string list;
  for (const TLongParameterValue& value : values) list += (list.empty() ? "" : ", ") + LongParameterValueText(value);
  const std::string text = "Parameter values longer than 7 characters are cut when sent: " + list + ". Load anyway?";
  return Dialogs().MessageBox(text, WarningCaption, TMsgIcon::Warning, mbYes | mbNo, mbNo) == mbYes;
}
