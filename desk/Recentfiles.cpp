#include "desk/Recentfiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Operations.h"
#include "core/Runrecord.h"
#include "files/Inifile.h"

namespace {

// The operations whose files are kept, in the order their keys are written.
constexpr uint8_t Kept[] = {OpSwDlK7310, OpSwDlTrx5170, OpParDl};

std::string Key(const std::string& stem, int n) { return stem + "-" + std::to_string(n); }

// The same file named another way: "." and ".." steps, and on Windows the
// case and either separator.
std::string Comparable(const std::string& file) {
  std::string text = std::filesystem::path(file).lexically_normal().generic_string();
#ifdef _WIN32
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
  return text;
}

}  // namespace

std::string TRecentFiles::KeyStem(uint8_t operation) {
  if (std::find(std::begin(Kept), std::end(Kept), operation) == std::end(Kept)) return {};
  std::string stem = RecordOperationOf(operation);
  for (char& c : stem) c = c == ' ' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stem;
}

void TRecentFiles::Read(const TIniFile& ini) {
  Lists.clear();
  for (uint8_t operation : Kept) {
    const std::string stem = KeyStem(operation);
    for (int n = Max; n >= 1; --n) {
      const std::string file = ini.ReadString(Section, Key(stem, n), "");
      if (!file.empty()) Add(operation, file);
    }
  }
}

void TRecentFiles::Write(TIniFile& ini) const {
  for (uint8_t operation : Kept) {
    const std::string stem = KeyStem(operation);
    const std::vector<std::string>& files = Files(operation);
    for (int n = 1; n <= Max; ++n) {
      // A key beyond the list is taken out; one that is not there costs
      // nothing, so a fresh file gets no section for empty lists.
      if (n <= static_cast<int>(files.size()))
        ini.WriteString(Section, Key(stem, n), files[n - 1]);
      else
        ini.DeleteKey(Section, Key(stem, n));
    }
  }
}

const std::vector<std::string>& TRecentFiles::Files(uint8_t operation) const {
  static const std::vector<std::string> none;
  const auto found = Lists.find(operation);
  return found == Lists.end() ? none : found->second;
}

void TRecentFiles::Add(uint8_t operation, const std::string& file) {
  if (KeyStem(operation).empty() || file.empty()) return;
  Remove(operation, file);
  std::vector<std::string>& files = Lists[operation];
  files.insert(files.begin(), file);
  if (files.size() > static_cast<size_t>(Max)) files.resize(Max);
}

void TRecentFiles::Remove(uint8_t operation, const std::string& file) {
  const auto found = Lists.find(operation);
  if (found == Lists.end()) return;
  const std::string same = Comparable(file);
  std::vector<std::string>& files = found->second;
  files.erase(std::remove_if(files.begin(), files.end(), [&same](const std::string& f) { return Comparable(f) == same; }),
              files.end());
}
