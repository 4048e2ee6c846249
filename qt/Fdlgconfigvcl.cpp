#include "qt/Fdlgconfigvcl.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "desk/Fdlgconfig.h"
#include "qt/Layout.h"

TDlgConfigVCL::TDlgConfigVCL(QWidget* owner, TDlgConfig& dialog)
    : QDialog(owner), TQtWidgetSide(*static_cast<QWidget*>(this)) {
  setObjectName("DlgConfig");
  setWindowTitle(TDlgConfig::Caption);
  // A fixed dialog border without system buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(TDlgConfig::ClientWidth, TDlgConfig::ClientHeight);
  setModal(true);

  BOk = MakeButton(this, "BOk", "&Apply", 336, 568, 75, 25);
  BCancel = MakeButton(this, "BCancel", "&Cancel", 488, 568, 75, 25);
  LMode = MakeLabel(this, "LMode", "Mode:", 32, 16);
  cbMode = MakeComboBox(this, "cbMode", 72, 12, 144);
  LPort = MakeLabel(this, "LPort", "Port:", 32, 48);
  cbPort = MakeComboBox(this, "cbPort", 72, 44, 81);
  lBaudrate = MakeLabel(this, "lBaudrate", "Baudrate:", 224, 48);
  cbBaudRate = MakeComboBox(this, "cbBaudRate", 280, 44, 81);
  lParity = MakeLabel(this, "lParity", "Parity:", 408, 48);
  cbParity = MakeComboBox(this, "cbParity", 448, 44, 81);
  setTabOrder(BOk, BCancel);
  setTabOrder(BCancel, cbMode);
  setTabOrder(cbMode, cbPort);
  setTabOrder(cbPort, cbBaudRate);
  setTabOrder(cbBaudRate, cbParity);
  BOk->setDefault(true);

  connect(cbMode, &QComboBox::activated, this, [&dialog](int index) { dialog.cbModeChange(index); });
  // The entry selected, whoever selected it: the logic reads its record of
  // them when the dialog is applied.
  connect(cbPort, &QComboBox::currentIndexChanged, this, [&dialog](int index) { dialog.cbPortChange(index); });
  connect(cbBaudRate, &QComboBox::currentIndexChanged, this,
          [&dialog](int index) { dialog.cbBaudRateChange(index); });
  connect(cbParity, &QComboBox::currentIndexChanged, this, [&dialog](int index) { dialog.cbParityChange(index); });
  // Apply and Cancel close the dialog once their handlers ran.
  connect(BOk, &QPushButton::clicked, this, [this, &dialog] {
    dialog.BOkClick();
    accept();
  });
  connect(BCancel, &QPushButton::clicked, this, [this, &dialog] {
    dialog.BCancelClick();
    reject();
  });

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    const int top = (s.height() - height() - 10) / 2;
    const int left = (s.width() - width()) / 2;
    move(left >= 0 ? left : x(), top >= 0 ? top : y());
  }
  dialog.FormCreate(*this);
}
