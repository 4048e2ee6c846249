// The small modeless dialog shown while the communication ends for exit.
#pragma once

#include <QDialog>

class QLabel;

class TCommClosing : public QDialog {
 public:
  explicit TCommClosing(QWidget* parent = nullptr);

  QLabel* CommClosingText;
};
