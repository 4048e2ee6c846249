/*
 * Builds the start view's single labelled combo box at fixed design positions and sends each user
 * choice of connection type to the TFrStart passed in, held by reference.
 */
#include "qt/Framestartvcl.h"

#include <QComboBox>
#include <QLabel>

#include "desk/Framestart.h"
#include "qt/Layout.h"

TFrStartVCL::TFrStartVCL(TFrStart& view, QWidget* parent) : QWidget(parent), TQtWidgetSide(*static_cast<QWidget*>(this)) {
  setObjectName("FrStart");
  MakeViewSurface(this);
  resize(DesignWidth, DesignHeight);
  lConnection = MakeLabel(this, "lConnection", "Connection type:", 16, 12);
  cbConnectionType = MakeComboBox(this, "cbConnectionType", 104, 8, 145);
  connect(cbConnectionType, &QComboBox::activated, this, [&view](int index) { view.cbConnectionTypeChange(index); });
}
