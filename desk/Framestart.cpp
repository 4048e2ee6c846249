/*
 * Builds the start view's widgets, fills the connection combo box from ConnectionNames and selects
 * entry 0. A user's choice is stored and handed to the main form.
 */
#include "desk/Framestart.h"

#include "core/Operations.h"
#include "desk/Mainform.h"
#include "desk/Mainside.h"

TFrStart::TFrStart(TFMain& main) : Main(main) {
  VCL = main.Widgets().CreateViewSide(StartForm(*this));
  VCL->SetItems("cbConnectionType", std::vector<std::string>(std::begin(ConnectionNames), std::end(ConnectionNames)));
  SetConnection(0);
}

TFrStart::~TFrStart() = default;

void TFrStart::Update() {
  Main.SetMenuEnabled("MIViewSettings", true);
}

int32_t TFrStart::GetConnection() { return ConnectionTypeIndex; }

void TFrStart::SetConnection(int32_t connection) {
  // An index outside the list selects nothing, as a combo box does.
  ConnectionTypeIndex = connection >= 0 && connection < 2 ? connection : -1;
  VCL->SetItemIndex("cbConnectionType", connection);
}

void TFrStart::cbConnectionTypeChange(int index) {
  ConnectionTypeIndex = index;
  // No force, so choosing the connection already in force does nothing. The restart flag first
  // asks whether a running transfer may end.
  Main.SelectConnection(index, false, true);
}
