// Warnings about files that loaded with problems.
#pragma once

#include <string>
#include <vector>

struct HexLoadReport;
struct TLongParameterValue;

class HexFile;

// Wrong checksums or malformed records, or data outside the image (which
// range was left out): asks "Load anyway?", No being the default button
// (false on No). True when the image is to be used.
bool AcceptHexLoadReport(const HexLoadReport& report, const std::string& fileName);
// The image's file name for a file field; an image loaded anyway in spite of
// damaged records keeps saying so there, for whoever uses the tool next.
std::string MarkedFileName(const HexFile& image);
// Parameter lines whose numbers the device protocol cannot address (line
// numbers, 1-based): says that they will be skipped.
void WarnOversizedParameterLines(const std::vector<int>& lines, const std::string& fileName);
// Parameter values longer than the frame carries: asks "Load anyway?",
// No being the default (false on No). True when there are none.
bool AcceptLongParameterValues(const std::vector<TLongParameterValue>& values);
