// The start view, shown for connection type "None": the connection type and
// nothing else.
#pragma once

#include "desk/Form.h"
#include "desk/Framebase.h"

class TFMain;

class TFrStart : public TFrBase {
 public:
  explicit TFrStart(TFMain& main);
  ~TFrStart() override;

  void Update() override;
  int32_t GetConnection() override;
  void SetConnection(int32_t connection) override;

  // Widget side events.
  void cbConnectionTypeChange(int index);

 private:
  TFMain& Main;
  int ConnectionTypeIndex = 0;  // cbConnectionType's entry
};

// The view's controls, their handlers bound to view (desk/Startform.cpp).
TForm StartForm(TFrStart& view);
