// The total hex file tool: four part images loaded, shown, combined into one
// total image and saved, without any device. Its controls are those of its
// form (desk/Totalhexform.cpp).
#pragma once

#include <memory>
#include <string>

#include "desk/Dialogs.h"
#include "desk/Form.h"
#include "desk/Framebase.h"
#include "desk/Gridcells.h"

class TController;
class TFMain;
class TModel;

// The save name proposed for the total file: "T" before the main file's
// name, in the main file's folder.
std::string ProposedTotalFileName(const std::string& mainFileName);

class TFrToolTotalHex : public TFrBase {
 public:
  TFrToolTotalHex(TFMain& main, TModel& model, TController& controller);
  ~TFrToolTotalHex() override;

  void Update() override;

  // Widget side events.
  void bLoadMainClick();
  void bLoadDispClick();
  void bLoadLcCommClick();
  void bLoadEthernetClick();
  void BCombineClick();
  void BSaveClick();
  // index: the entry the user clicked in rgDisplay (0 Main ... 4 Total).
  void rgDisplayClick(int index);

  const TGridCells& Grid() const { return *sgBinData; }

  TFileDialogRequest ODMainFile;
  TFileDialogRequest ODDisplayFile;
  TFileDialogRequest ODLcCommFile;
  TFileDialogRequest ODEthernetFile;
  TFileDialogRequest SDTotal;

 private:
  // part: 1 Main, 2 Display, 3 LcComm, 4 Ethernet.
  void LoadPart(int part, TFileDialogRequest& dialog);
  void RefuseStaleTotal();

  TFMain& Main;
  TModel& Model;
  TController& Controller;
  std::unique_ptr<TGridCells> sgBinData;
};

// The tool's controls, their handlers bound to view (desk/Totalhexform.cpp).
TForm TotalHexForm(TFrToolTotalHex& view);
