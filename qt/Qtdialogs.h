// The Qt widgets behind the dialogs seam (desk/Dialogs.h).
#pragma once

#include <QStringList>
#include <string>

#include "desk/Dialogs.h"

// The toolkit's name filters for a "description|pattern" filter: exactly the
// descriptions, nothing added.
QStringList QtNameFilters(const std::string& filter);

class TQtDialogs : public TDialogs {
 public:
  TMsgButton MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                        int buttons, TMsgButton defaultButton = mbNone, TBoxCloser* closer = nullptr) override;
  bool OpenFile(const TFileDialogRequest& request, std::string& fileName) override;
  bool SaveFile(const TFileDialogRequest& request, std::string& fileName) override;
  void Beep() override;

 private:
  std::string LastOpenFolder;  // where an open dialog without an initial folder starts
};

// The app's one set, installed as the host's dialogs by StartApplication.
TQtDialogs& QtDialogs();
