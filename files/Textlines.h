// Cutting a text file's contents into lines. Parameter lists and INI files
// reach the technician's laptop from other systems and editors, so a line may
// end in LF, CR LF or CR alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of text without their ends; a last line without an end is kept,
// and text that ends with a line end gives no empty line after it.
std::vector<std::string> SplitTextLines(std::string_view text);
