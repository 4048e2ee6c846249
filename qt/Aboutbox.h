// Help, About: what this program is (version, build, toolkit) and where it
// keeps its things (INI file, log file, the COM numbers' devices), for a
// technician reporting a problem or finding a port.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TFMain;

class TAboutBox : public QDialog {
 public:
  TAboutBox(const TFMain& main, QWidget* parent);

  QLabel* lText;
  QPushButton* BOk;
};
