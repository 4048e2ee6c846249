/*
 * Builds the closing dialog from shared title, size and label constants. Dialog is declared before
 * Controls, so its window already exists when Controls is made on it.
 */
#include "win/Commclos.h"

#include "desk/Commclos.h"
#include "win/Dpi.h"

TCommClosing::TCommClosing()
    : Dialog(nullptr, CommClosingTitle, CommClosingWidth, CommClosingHeight, MakeMessageFont(WindowDpi(nullptr)),
             false),
      Controls(Dialog.Handle(), Dialog.Dpi(), Dialog.Font()) {
  Controls.Label("CommClosingText", CommClosingLabel, 48, 48);
}
