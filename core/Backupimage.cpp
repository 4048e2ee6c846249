#include "core/Backupimage.h"

#include "core/Textfile.h"
#include "files/Fileio.h"
#include "hex/Hexwriter.h"

size_t UsedFlashLength(const std::vector<uint8_t>& flash) {
  size_t used = flash.size();
  while (used > 0 && flash[used - 1] == 0xFF) --used;
  return used;
}

std::vector<std::string> BackupHexLines(const std::vector<uint8_t> (&parts)[K7310ProcessorCount]) {
  HexWriter writer;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const size_t used = UsedFlashLength(parts[p]);
    if (used > 0) writer.Data(static_cast<uint32_t>(K7310Processors[p].RangeStart), parts[p].data(), used);
  }
  return writer.Finish();
}

bool WriteWholeTextFile(const std::string& fileName, const std::vector<std::string>& lines, std::string& error) {
  const std::string temporary = fileName + ".part";
  try {
    WriteTextLines(temporary, lines);
  } catch (const TextFileError& e) {
    RemoveFile(temporary);
    error = e.what();
    return false;
  }
  if (!ReplaceFileWith(temporary, fileName)) {
    RemoveFile(temporary);
    error = "Cannot rename " + temporary + " to " + fileName;
    return false;
  }
  return true;
}
