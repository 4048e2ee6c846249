#include "qt/Commclos.h"

#include <QLabel>

#include "desk/Commclos.h"
#include "qt/Layout.h"

TCommClosing::TCommClosing(QWidget* parent) : QDialog(parent) {
  setObjectName("CommClosing");
  setWindowTitle(CommClosingTitle);
  // A fixed dialog border without title-bar buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(CommClosingWidth, CommClosingHeight);
  setModal(false);
  CommClosingText = MakeLabel(this, "CommClosingText", CommClosingLabel, 48, 48);
}
