// The start view's widgets: the connection type and nothing else.
#pragma once

#include <QWidget>

#include "qt/Qtwidgetside.h"

class QComboBox;
class QLabel;
class TFrStart;

class TFrStartVCL : public QWidget, public TQtWidgetSide {
 public:
  static constexpr int DesignWidth = 892;
  static constexpr int DesignHeight = 646;

  TFrStartVCL(TFrStart& view, QWidget* parent);

  QLabel* lConnection;
  QComboBox* cbConnectionType;
};
