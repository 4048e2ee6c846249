/*
 * Puts the start view's connection type label and combo box on its panel, passing each choice to
 * the view.
 */
#include "win/Framestartvcl.h"

#include "desk/Framestart.h"

TFrStartVCL::TFrStartVCL(HWND parent, TFrStart& view) : TViewPanel(parent, DesignWidth, DesignHeight) {
  TControls& c = Controls();
  c.Label("lConnection", "Connection type:", 16, 12);
  c.ComboBox("cbConnectionType", 104, 8, 145, [&view](int index) { view.cbConnectionTypeChange(index); });
}
