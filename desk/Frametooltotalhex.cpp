#include "desk/Frametooltotalhex.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/Controller.h"
#include "core/Model.h"
#include "desk/Filerefusals.h"
#include "desk/Dialogfolders.h"
#include "desk/Loadwarnings.h"
#include "desk/Mainform.h"
#include "desk/Mainside.h"

namespace {
constexpr const char* HexFilter = "Intel HEX files (*.hex)|*.HEX";

constexpr const char* AnyPart = "total hex parts";

bool FileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

// Each part's dialog starts where that part was loaded from last, or else
// where any part was.
std::string PartPurpose(int part) { return "total hex part " + std::to_string(part); }
}  // namespace

std::string ProposedTotalFileName(const std::string& mainFileName) {
  // The folder with its separator, '/' or '\\' (a Windows name holds
  // either); without a folder (no main file loaded) the name stays
  // relative, so the dialog proposes its own folder rather than the root of
  // the file system.
  const size_t slash = mainFileName.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : mainFileName.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? mainFileName : mainFileName.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (!ext.empty()) name = name.substr(0, name.find(ext));
  return folder + "T" + name + ext;
}

TFrToolTotalHex::TFrToolTotalHex(TFMain& main, TModel& model, TController& controller)
    : Main(main), Model(model), Controller(controller) {
  const TForm form = TotalHexForm(*this);
  VCL = main.Widgets().CreateViewSide(form);
  sgBinData = std::make_unique<TGridCells>(*VCL, *FormControl(form, "sgBinData"));
  for (TFileDialogRequest* d : {&ODMainFile, &ODDisplayFile, &ODLcCommFile, &ODEthernetFile}) d->Filter = HexFilter;
  SDTotal.DefaultExt = "HEX";
  SDTotal.Filter = HexFilter;

  for (int c = 1; c <= 16; ++c) {
    char header[8];
    std::snprintf(header, sizeof header, "%02x", c - 1);
    sgBinData->SetColWidth(c, 32);
    sgBinData->SetCell(c, 0, header);
  }
  main.SetMenuEnabled("MITotalHexFile", false);
  main.SetMenuChecked("MITotalHexFile", true);
  main.SetMenuEnabled("MIViewSwDl", true);
  main.SetMenuChecked("MIViewSwDl", false);
  // The download view hides the View menu during a transfer; the way back
  // from the tool must not stay hidden once none runs.
  main.SetMenusForTransfer(model.InTransfer());
}

TFrToolTotalHex::~TFrToolTotalHex() {
  sgBinData.reset();
  VCL.reset();
}

void TFrToolTotalHex::Update() {
  TModelTotalHex& t = Model.TotalHex;

  static const char* const FileFields[] = {"eMainFile", "eDisplayFile", "eLcCommFile", "eEthernetFile"};
  static const char* const LengthFields[] = {"eMainLength", "eDisplayLength", "eLcCommLength", "eEthernetLength"};
  for (int n = 1; n <= 4; ++n) {
    const HexFile& part = t.Image(n);
    VCL->SetText(FileFields[n - 1], MarkedFileName(part));
    const int32_t used = part.UsedLength();
    VCL->SetText(LengthFields[n - 1], used > 0 ? std::to_string(used) : std::string());
  }

  static const char* const Corner[6] = {"", "Main", "Display", "LC. Comm.", "Ethernet", "Combined"};
  const int shown = t.Shown >= 1 && t.Shown <= 5 ? t.Shown : 0;
  const int image = shown == 0 ? 1 : shown;
  VCL->SetItemIndex("rgDisplay", shown - 1);
  // The total stays shown after a part was loaded, but it is not what the
  // parts now make.
  std::string corner = Corner[shown];
  if (shown == 5 && t.TotalIsStale()) corner += " (before the last load)";
  sgBinData->SetCell(0, 0, corner);
  // The address column widens for a corner text it would cut.
  const int cornerWidth = VCL->TextWidth("sgBinData", corner) + 16;
  sgBinData->SetColWidth(0, std::max<int>(TGridCells::DefaultColWidth, cornerWidth));

  VCL->MemoClear("mHexFile");
  const HexFile& chosen = t.Image(image);
  if (chosen.IsLoaded()) {
    if (chosen.Lines()) VCL->MemoAppend("mHexFile", *chosen.Lines());
    // The cells are read from the model's image when they are drawn; a later
    // load replaces the image and updates the view again.
    sgBinData->ShowHexDump([&t, image](int32_t address) { return t.Image(image).ByteAt(address); },
                           TModelTotalHex::FlashBase, chosen.UsedLength());
  }
  VCL->SetVisible("BSave", t.Combined);
}

void TFrToolTotalHex::LoadPart(int part, TFileDialogRequest& dialog) {
  TDialogFolders& folders = Main.DialogFolders();
  dialog.InitialDir = folders.StartFolder(PartPurpose(part), AnyPart);
  std::string fileName;
  if (!Dialogs().OpenFile(dialog, fileName)) return;
  folders.Used(PartPurpose(part), fileName);
  folders.Used(AnyPart, fileName);
  if (RefuseUnreadableFile(fileName)) return;
  try {
    std::unique_ptr<HexFile> image = TModelTotalHex::PreparePart(part, fileName);
    if (!AcceptHexLoadReport(image->Report(), fileName)) return;
    auto send = [&](UATotalHexPartLoad& action) {
      action.FileName = fileName;
      action.Prepared = std::move(image);
    };
    switch (part) {
      case 1: { UATotalHexMainLoad a; send(a); Controller.Execute(a); break; }
      case 2: { UATotalHexDispLoad a; send(a); Controller.Execute(a); break; }
      case 3: { UATotalHexLcCommLoad a; send(a); Controller.Execute(a); break; }
      default: { UATotalHexEthernetLoad a; send(a); Controller.Execute(a); break; }
    }
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
  }
}

void TFrToolTotalHex::bLoadMainClick() { LoadPart(1, ODMainFile); }
void TFrToolTotalHex::bLoadDispClick() { LoadPart(2, ODDisplayFile); }
void TFrToolTotalHex::bLoadLcCommClick() { LoadPart(3, ODLcCommFile); }
void TFrToolTotalHex::bLoadEthernetClick() { LoadPart(4, ODEthernetFile); }

void TFrToolTotalHex::BCombineClick() {
  UATotalHexCombine action;
  Controller.Execute(action);
  switch (action.Refusal) {
    case TModelTotalHex::PartMissing:
      Dialogs().Beep();
      break;
    case TModelTotalHex::MainWithoutData:
      Dialogs().Beep();
      Dialogs().MessageBox(action.Problem, "Combine", TMsgIcon::Warning, mbOK);
      break;
    case TModelTotalHex::DataMisplaced:
      Dialogs().MessageBox(action.Problem, "Warning", TMsgIcon::Warning, mbOK);
      break;
    default:
      break;
  }
}

void TFrToolTotalHex::rgDisplayClick(int index) {
  UATotalHexDisplaySelect action;
  action.Image = index + 1;
  Controller.Execute(action);
}

void TFrToolTotalHex::BSaveClick() {
  // A total combined before the last load would be saved under the new
  // Main file's name with the old parts in it.
  if (Model.TotalHex.TotalIsStale()) {
    RefuseStaleTotal();
    return;
  }
  // Beside the Main file.
  const std::string mainFile = Model.TotalHex.Image(1).FileName();
  SDTotal.FileName = ProposedTotalFileName(mainFile);
  SDTotal.InitialDir = mainFile.empty() ? TDialogFolders::WorkingFolder() : TDialogFolders::FolderOf(mainFile);
  std::string fileName;
  if (!Dialogs().SaveFile(SDTotal, fileName)) return;
  // Enter keeps the file that is there.
  if (FileExists(fileName) && Dialogs().MessageBox("File exists. Overwrite?", "Warning", TMsgIcon::Warning,
                                                   mbYes | mbNo, mbNo) != mbYes)
    return;
  try {
    UATotalHexTotalSave action;
    action.FileName = fileName;
    Controller.Execute(action);
    if (!action.Result) RefuseStaleTotal();
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
  }
}

void TFrToolTotalHex::RefuseStaleTotal() {
  Dialogs().MessageBox(TModelTotalHex::StaleTotalText, "Save", TMsgIcon::Warning, mbOK);
}
