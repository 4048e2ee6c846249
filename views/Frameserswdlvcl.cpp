#include "views/Frameserswdlvcl.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <exception>

#include "files/Inipath.h"
#include "app/Abortdownload.h"
#include "app/Mainform.h"
#include "core/Controller.h"
#include "core/Model.h"
#include "core/Textfile.h"
#include "views/Ansitext.h"
#include "views/Framebase.h"
#include "views/Frameserswdl.h"
#include "views/Layout.h"
#include "views/Loadwarnings.h"
#include "views/Memo.h"
#include "views/Stringgrid.h"

namespace {
// The progress bar's place: below the state row, above the memo.
constexpr int ProgressLeft = 64;
constexpr int ProgressTop = 162;
constexpr int ProgressHeight = 19;

constexpr const char* HexFilter = "Intel HEX files (*.hex)|*.HEX";
constexpr const char* TextFilter = "Text files (*.txt)|*.TXT";

bool FileExists(const std::string& name) { return QFileInfo::exists(QString::fromStdString(name)); }

// Black or white, whichever stands out more against the colour.
QColor ReadableTextOn(const QColor& fill) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF()) + 0.0722 * channel(fill.blueF());
  // Contrast against white (1.05 / (L + 0.05)) against black ((L + 0.05) / 0.05).
  return 1.05 / (luminance + 0.05) >= (luminance + 0.05) / 0.05 ? QColor(Qt::white) : QColor(Qt::black);
}
}  // namespace

std::string DialogStartFolder(const std::string& programFolder) {
  // An installed program lies in a system folder (/usr/bin) where the user
  // can save nothing; the working folder is where the technician's files are.
  if (FolderWritable(programFolder)) return programFolder;
  return QDir::currentPath().toStdString();
}

TFrSerSwDlVCL::TFrSerSwDlVCL(TFMain& main, TFrSerSwDl& view, TModel& model, TController& controller,
                             QWidget* parent)
    : QWidget(parent),
      ProgramFolder(ExecutableFolder()),
      Main(main),
      View(view),
      Model(model),
      Controller(controller) {
  setObjectName("FrSerSwDl");
  MakeViewSurface(this);
  resize(DesignWidth, DesignHeight);

  lConnection = MakeLabel(this, "lConnection", "Connection type:", 16, 12);
  cbConnectionType = MakeComboBox(this, "cbConnectionType", 104, 8, 257);
  lOperation = MakeLabel(this, "lOperation", "Operation:", 16, 44);
  cbOperation = MakeComboBox(this, "cbOperation", 104, 40, 257);
  LPort = MakeLabel(this, "LPort", "Port:", 16, 76);
  EPort = MakeReadOnlyEdit(this, "EPort", 64, 72, 65);
  Label1 = MakeLabel(this, "Label1", "File:", 16, 108);
  eFileName = MakeReadOnlyEdit(this, "eFileName", 64, 104, 369);
  bOpen = MakeButton(this, "bOpen", "Open", 456, 104, 129, 25);
  LState = MakeLabel(this, "LState", "State:", 16, 140);
  eState = MakeReadOnlyEdit(this, "eState", 64, 136, 289);
  bDownload = MakeButton(this, "bDownload", "Download", 456, 136, 129, 25);
  bDownload->setVisible(false);
  bDownload->setEnabled(false);
  lLength = MakeLabel(this, "lLength", "Length:", 600, 84);
  eLength = MakeReadOnlyEdit(this, "eLength", 600, 104, 57);
  eAddr = MakeReadOnlyEdit(this, "eAddr", 600, 136, 57);
  lUnit = MakeLabel(this, "lUnit", "Unit:", 672, 116);
  EUnit = MakeReadOnlyEdit(this, "EUnit", 672, 136, 129);

  // Below the state row, across the frame: the bar's text names the part,
  // the whole run and the time left, or how the run ended and what to do.
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName("pbProgress");
  pbProgress->setGeometry(ProgressLeft, ProgressTop, DesignWidth - ProgressLeft - 16, ProgressHeight);
  pbProgress->setTextVisible(true);
  pbProgress->setAlignment(Qt::AlignCenter);
  pbProgress->setVisible(false);
  BarPalette = pbProgress->palette();

  mHexFile = new TMemo(this);
  mHexFile->setObjectName("mHexFile");
  mHexFile->setGeometry(16, 184, 337, 489);
  sgBinData = new TStringGrid(this);
  sgBinData->setObjectName("sgBinData");
  sgBinData->setGeometry(376, 184, 632, 489);
  sgBinData->SetColCount(17);

  ODHexFile.Filter = HexFilter;
  sdParFile.DefaultExt = "TXT";
  sdParFile.Filter = TextFilter;

  connect(bOpen, &QPushButton::clicked, this, [this] { bOpenClick(); });
  connect(bDownload, &QPushButton::clicked, this, [this] { bDownloadClick(); });
  connect(cbConnectionType, &QComboBox::activated, this, [this] { cbConnectionTypeChange(); });
  connect(cbOperation, &QComboBox::activated, this, [this] { cbOperationChange(); });
}

void TFrSerSwDlVCL::FitToFrame() {
  const int w = width();
  const int h = height();
  mHexFile->resize(mHexFile->width(), h - mHexFile->y() - 16);
  sgBinData->setGeometry(mHexFile->width() + 32, sgBinData->y(), w - mHexFile->width() - 48,
                         h - sgBinData->y() - 16);
  pbProgress->resize(w - ProgressLeft - 16, ProgressHeight);
}

void TFrSerSwDlVCL::ShowState(const std::string& text) {
  const QString shown = AnsiToQString(text);
  if (eState->text() != shown) eState->setText(shown);
  eState->setCursorPosition(0);
  eState->setToolTip(shown);
}

void TFrSerSwDlVCL::ColourBar(TBarLook look) {
  if (look == TBarLook::Running) {
    pbProgress->setPalette(BarPalette);
    return;
  }
  // The error colour is the one the desktops use for errors and destructive
  // actions; the neutral one is the style's own dark grey.
  const QColor fill = look == TBarLook::Failed ? QColor(0xC0, 0x1C, 0x28) : BarPalette.color(QPalette::Dark);
  QPalette palette = BarPalette;
  palette.setColor(QPalette::Highlight, fill);
  palette.setColor(QPalette::HighlightedText, ReadableTextOn(fill));
  pbProgress->setPalette(palette);
}

void TFrSerSwDlVCL::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitToFrame();
}

void TFrSerSwDlVCL::bOpenClick() {
  if (bOpen->text() == "Open")
    OpenFile();
  else
    SaveReceivedLines();
}

void TFrSerSwDlVCL::OpenFile() {
  const uint8_t kind = Model.SwDl.OperationKind();
  if (kind == KindSoftwareDownload) ODHexFile.Filter = HexFilter;
  if (kind == KindParameterDownload) ODHexFile.Filter = TextFilter;
  ODHexFile.FileName.clear();
  ODHexFile.InitialDir = DialogStartFolder(ProgramFolder);
  std::string fileName;
  if (!Dialogs().OpenFile(ODHexFile, fileName)) return;
  if (!FileExists(fileName)) {
    Dialogs().MessageBox("Could not open file", "Error", TMsgIcon::Error, mbOK);
    return;
  }
  try {
    if (kind == KindSoftwareDownload) {
      LoadHexFile(fileName);
    } else if (kind == KindParameterDownload) {
      LoadParameterFile(fileName);
    } else {
      UASwDlFileLoad action;
      action.FileName = fileName;
      Controller.Execute(action);
    }
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
  }
}

// Refused as a file that cannot be opened is: the operation keeps its file.
void TFrSerSwDlVCL::RefuseFileWithoutData() {
  Dialogs().MessageBox(Model.SwDl.NoDataText(), "Error", TMsgIcon::Error, mbOK);
}

void TFrSerSwDlVCL::LoadHexFile(const std::string& fileName) {
  std::shared_ptr<HexFile> image = Model.SwDl.PrepareImage(fileName);
  // Before the load report: a text file named .hex is all damaged records.
  if (!Model.SwDl.HoldsData(*image)) {
    RefuseFileWithoutData();
    return;
  }
  if (!AcceptHexLoadReport(image->Report(), fileName)) return;
  UASwDlFileLoad action;
  action.FileName = fileName;
  action.Prepared = std::move(image);
  Controller.Execute(action);
}

void TFrSerSwDlVCL::LoadParameterFile(const std::string& fileName) {
  auto lines = std::make_unique<std::vector<std::string>>(TModelSwDl::PrepareParameterLines(fileName));
  if (!Model.SwDl.HoldsData(*lines)) {
    RefuseFileWithoutData();
    return;
  }
  // Asked before the file replaces the list in use: No keeps that one.
  if (!AcceptLongParameterValues(LongParameterValues(*lines))) return;
  UASwDlFileLoad action;
  action.FileName = fileName;
  action.PreparedLines = std::move(lines);
  Controller.Execute(action);
  WarnOversizedParameterLines(OversizedParameterLines(Model.SwDl.DataLines()), fileName);
}

void TFrSerSwDlVCL::SaveReceivedLines() {
  std::string fileName;
  sdParFile.FileName.clear();
  sdParFile.InitialDir = DialogStartFolder(ProgramFolder);
  for (;;) {
    if (!Dialogs().SaveFile(sdParFile, fileName)) return;
    if (!FileExists(fileName)) break;
    const std::string question = "File:\r\n" + fileName + "\r\nexists. Overwrite?";
    if (Dialogs().MessageBox(question, "Error", TMsgIcon::None, mbOK | mbCancel) == mbOK) break;
    // Shown again with the name just chosen, for the user to change it.
    sdParFile.FileName = fileName;
  }
  try {
    WriteTextLines(fileName, mHexFile->Lines());
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
    return;
  }
  Model.SwDl.SetReceivedFileName(fileName);
  eFileName->setText(QString::fromStdString(fileName));
}

void TFrSerSwDlVCL::bDownloadClick() {
  try {
    if (bDownload->text() == "Abort") {
      if (AskAbortDownload()) {
        UASwDlAbort action;
        Controller.Execute(action);
      }
    } else {
      bool start = true;
      if (Model.SwDl.OperationKind() == KindParameterUpload && sgBinData->RowCount() >= 2 &&
          eFileName->text().isEmpty() && !sgBinData->Cell(0, 1).empty()) {
        start = Dialogs().MessageBox("Previous received data not save. Get new data?", "Data from Device",
                                     TMsgIcon::None, mbYes | mbNo) == mbYes;
      }
      if (start) {
        UASwDlStart action;
        Controller.Execute(action);
      }
    }
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
  }
  View.RefreshControls();
}

void TFrSerSwDlVCL::cbConnectionTypeChange() {
  Main.SelectConnection(cbConnectionType->currentIndex(), false, true);
}

void TFrSerSwDlVCL::cbOperationChange() {
  const int index = cbOperation->currentIndex();
  // Another operation restarts the communication: a running transfer ends
  // only when the user agrees.
  if (index != Model.SwDl.GetOperation() && !Main.TransferMayEnd()) {
    cbOperation->setCurrentIndex(Model.SwDl.GetOperation());
    return;
  }
  if (index >= 0) {
    UASwDlOperationSelect action;
    action.Operation = static_cast<uint8_t>(index);
    Controller.Execute(action);
  }
  Main.SelectOperation(Model.SwDl.GetOperation());
}

void TFrSerSwDlVCL::StateTextChanged(void* self) {
  auto* vcl = static_cast<TFrSerSwDlVCL*>(self);
  vcl->ShowState(vcl->Model.SwDl.StateText.Get());
}

void TFrSerSwDlVCL::AddressTextChanged(void* self) {
  auto* vcl = static_cast<TFrSerSwDlVCL*>(self);
  vcl->eAddr->setText(AnsiToQString(vcl->Model.SwDl.AddressText.Get()));
  vcl->View.UpdateProgress();
}

void TFrSerSwDlVCL::UnitTextChanged(void* self) {
  auto* vcl = static_cast<TFrSerSwDlVCL*>(self);
  vcl->EUnit->setText(AnsiToQString(vcl->Model.SwDl.UnitText.Get()));
  vcl->View.UpdateProgress();
}
