/*
 * Shows an exception's message in an error box with OK only.
 */
#include "win/Showexception.h"

#include "win/Windialogs.h"
#include "desk/Mainform.h"

void ShowException(const std::exception& error) {
  Dialogs().MessageBox(error.what(), TFMain::ApplicationTitle, TMsgIcon::Error, mbOK);
}
