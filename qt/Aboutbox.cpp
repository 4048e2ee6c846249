#include "qt/Aboutbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "desk/Abouttext.h"
#include "desk/Mainform.h"

TAboutBox::TAboutBox(const TFMain& main, QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const std::string toolkit = std::string("Qt ") + qVersion() + " (built with " + QT_VERSION_STR + ")";
  lText = new QLabel(QString::fromStdString(AboutText(main, toolkit)).trimmed(), this);
  lText->setObjectName("lText");
  // Paths are for copying into a report or a terminal.
  lText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  BOk = new QPushButton("OK", this);
  BOk->setObjectName("BOk");
  BOk->setDefault(true);
  connect(BOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(lText);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BOk);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());
}
