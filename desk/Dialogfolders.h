// Where the file dialogs start. The first time in the working folder, which
// is where the technician's files are (the Start-menu entry starts the
// program in Documents\QMScaleService; on Linux ~/QMScaleService), never in
// the program's own folder; after that, for the rest of the run, in the
// folder last used for the same purpose (each operation its own, so that
// firmware and parameter files stay apart).
#pragma once

#include <map>
#include <string>

class TDialogFolders {
 public:
  // The folder a dialog for purpose starts in; fallback, when given, is a
  // purpose whose folder serves until this one was used.
  std::string StartFolder(const std::string& purpose, const std::string& fallback = "") const;
  // A file was chosen for purpose: the next dialog for it starts in its
  // folder.
  void Used(const std::string& purpose, const std::string& fileName);

  // The process's working folder, absolute.
  static std::string WorkingFolder();
  // The folder of a file, without a trailing separator (the root keeps its
  // own): split at the last '/' or '\', whichever the name holds.
  static std::string FolderOf(const std::string& fileName);

 private:
  std::map<std::string, std::string> Last;
};
