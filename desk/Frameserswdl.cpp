#include "desk/Frameserswdl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>

#include "comm/Channelcodes.h"
#include "core/Backupfile.h"
#include "core/Controller.h"
#include "core/Devicelooks.h"
#include "core/Imagechecksum.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "core/Parameterindex.h"
#include "core/Parameterline.h"
#include "core/Runlimits.h"
#include "core/Textfile.h"
#include "desk/Filerefusals.h"
#include "desk/Linetext.h"
#include "desk/Dialogfolders.h"
#include "desk/Loadwarnings.h"
#include "desk/Mainform.h"
#include "desk/Mainside.h"
#include "desk/Progresstext.h"
#include "desk/Recentfiles.h"
#include "desk/Runwatch.h"

namespace {

constexpr const char* HexFilter = "Intel HEX files (*.hex)|*.HEX";
constexpr const char* TextFilter = "Text files (*.txt)|*.TXT";

// The parameter download's grid: the file's value, the values read before
// and after writing, and a mark at the row's end.
constexpr int FileColumn = 2;
constexpr int NewColumn = 4;
constexpr int MarkColumn = 5;

// A cell read as a decimal integer; -1 when it is not one.
int32_t DecimalOf(const std::string& text) {
  if (text.empty()) return -1;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

bool FileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

}  // namespace

TFrSerSwDl::TFrSerSwDl(TFMain& main, TModel& model, TController& controller)
    : Main(main), Model(model), Controller(controller) {
  const TForm form = SerSwDlForm(*this);
  VCL = main.Widgets().CreateViewSide(form);
  sgBinData = std::make_unique<TGridCells>(*VCL, *FormControl(form, "sgBinData"));
  ODHexFile.Filter = HexFilter;
  sdParFile.DefaultExt = "TXT";
  sdParFile.Filter = TextFilter;

  VCL->SetItems("cbConnectionType", std::vector<std::string>(std::begin(ConnectionNames), std::end(ConnectionNames)));
  SetConnection(0);

  TModelSwDl& swdl = Model.SwDl;
  Subscriptions.Add(&swdl.StateText, swdl.StateText.Subscribe(&TFrSerSwDl::StateTextChanged, this));
  Subscriptions.Add(&swdl.AddressText, swdl.AddressText.Subscribe(&TFrSerSwDl::AddressTextChanged, this));
  Subscriptions.Add(&swdl.UnitText, swdl.UnitText.Subscribe(&TFrSerSwDl::UnitTextChanged, this));
  swdl.StateText.Invalidate();
  swdl.AddressText.Invalidate();

  Main.SetMenuEnabled("MIViewSwDl", false);
  Main.SetMenuChecked("MIViewSwDl", true);

  std::vector<std::string> names;
  TModel::ListOperations(names);
  VCL->SetItems("cbOperation", names);
  VCL->SetItemIndex("cbOperation", swdl.GetOperation());

  LayoutGrid(swdl.OperationKind());
}

TFrSerSwDl::~TFrSerSwDl() {
  Subscriptions.UnsubscribeAll();
  sgBinData.reset();
  VCL.reset();
}

int32_t TFrSerSwDl::GetConnection() { return ConnectionTypeIndex; }

void TFrSerSwDl::SetConnection(int32_t connection) {
  // An index outside the list selects nothing, as a combo box does.
  ConnectionTypeIndex = connection >= 0 && connection < 2 ? connection : -1;
  VCL->SetItemIndex("cbConnectionType", connection);
}

void TFrSerSwDl::SetOpenMode(TOpenMode mode) {
  bOpenMode = mode;
  bOpenCaption = mode == TOpenMode::Open ? "Open" : "Save";
  VCL->SetText("bOpen", bOpenCaption);
}

void TFrSerSwDl::SetDownloadMode(TDownloadMode mode, const std::string& startCaption) {
  bDownloadMode = mode;
  bDownloadCaption = mode == TDownloadMode::Abort ? "Abort" : startCaption;
  VCL->SetText("bDownload", bDownloadCaption);
}

void TFrSerSwDl::SetFileName(const std::string& name) {
  eFileName = name;
  VCL->SetText("eFileName", name);
}

void TFrSerSwDl::ShowLineSettings() {
  const TModelSwDl& swdl = Model.SwDl;
  const bool serial = swdl.OperationKind() != KindNone;
  const std::string text = serial ? LineSettingsText(swdl.GetBaudRate(), swdl.GetParity()) : std::string();
  VCL->SetVisible("lLine", serial);
  if (text == lLineText) return;
  lLineText = text;
  VCL->SetText("lLine", text);
}

void TFrSerSwDl::NoteDownloadCaption(bool visible) {
  const std::string shown = visible ? bDownloadCaption : std::string();
  // Only a caption the user could see change: one that appears with the
  // button (a file loaded) is not aimed at before.
  if (!shown.empty() && !ShownDownloadCaption.empty() && shown != ShownDownloadCaption)
    DownloadCaptionChanged = Main.Loop().Now();
  ShownDownloadCaption = shown;
}

bool TFrSerSwDl::ClickTooSoon() {
  if (!DownloadCaptionChanged) return false;
  return Main.Loop().Now() - *DownloadCaptionChanged < std::chrono::milliseconds(Main.CaptionSettleMs);
}

void TFrSerSwDl::ShowProgressBar(const TBarState& bar) {
  if (bar == pbProgress) return;
  pbProgress = bar;
  VCL->ShowBar("pbProgress", bar);
}

std::vector<std::string> TFrSerSwDl::MemoLines() const { return MemoShared ? *MemoShared : MemoOwn; }

void TFrSerSwDl::MemoClear() {
  MemoShared.reset();
  MemoOwn.clear();
  VCL->MemoClear("mHexFile");
}

void TFrSerSwDl::MemoAppend(const std::vector<std::string>& lines) {
  if (MemoShared) {
    MemoOwn = *MemoShared;
    MemoShared.reset();
  }
  MemoOwn.insert(MemoOwn.end(), lines.begin(), lines.end());
  VCL->MemoAppend("mHexFile", lines);
}

void TFrSerSwDl::MemoShowLines(std::shared_ptr<const std::vector<std::string>> lines) {
  MemoOwn.clear();
  MemoShared = lines;
  VCL->MemoShowLines("mHexFile", std::move(lines));
}

void TFrSerSwDl::RefreshControls() {
  TModelSwDl& swdl = Model.SwDl;
  VCL->SetText("EPort", Model.PortName());
  ShowLineSettings();
  StateTextChanged(this);
  const std::shared_ptr<const HexFile> image =
      swdl.OperationKind() == KindSoftwareDownload ? swdl.CurrentImage() : nullptr;
  SetFileName(image ? MarkedFileName(*image) : swdl.DisplayFileName());

  Main.SetMenuVisible("MIViewSettings", true);
  Main.SetMenuEnabled("MIViewSettings", true);

  VCL->SetVisible("bDownload", false);

  const uint8_t kind = swdl.OperationKind();
  const int s = Model.ChannelState();
  // The menu and the combo boxes would restart the communication.
  const bool transfer = Model.InTransfer();
  if (kind == KindSoftwareDownload || kind == KindParameterDownload) {
    const bool hasData = swdl.HasData();
    VCL->SetVisible("bDownload", hasData);
    VCL->SetEnabled("bDownload", hasData);
    // A channel waiting for its port runs nothing: there is nothing to abort.
    if (transfer)
      SetDownloadMode(TDownloadMode::Abort);
    else
      SetDownloadMode(TDownloadMode::Start, kind == KindSoftwareDownload ? "Download" : "Transfer to device");
    SetOpenMode(TOpenMode::Open);
    VCL->SetVisible("bOpen", true);
    VCL->SetEnabled("bOpen", true);
    Main.SetMenusForTransfer(transfer);
    VCL->SetEnabled("cbOperation", !transfer);
    VCL->SetEnabled("cbConnectionType", !transfer);
    if (!transfer) VCL->SetText("EUnit", "");
  } else if (kind == KindParameterUpload) {
    VCL->SetVisible("bDownload", true);
    VCL->SetEnabled("bDownload", true);
    const bool receiving = s == CmState::Receiving;
    // Stop ends the reception as a start request does (UASwDlStart).
    SetDownloadMode(TDownloadMode::Start, receiving ? "Stop" : "Get from device");
    SetOpenMode(TOpenMode::Save);
    const bool canSave = !receiving && !sgBinData->Cell(0, 1).empty();
    VCL->SetVisible("bOpen", canSave);
    VCL->SetEnabled("bOpen", canSave);
    Main.SetMenusForTransfer(transfer);
    VCL->SetEnabled("cbOperation", !transfer);
    VCL->SetEnabled("cbConnectionType", !transfer);
  }

  NoteDownloadCaption(kind == KindSoftwareDownload || kind == KindParameterDownload ? swdl.HasData()
                                                                                    : kind == KindParameterUpload);
  const bool k7310 = swdl.IsK7310Download();
  VCL->SetVisible("EUnit", k7310);
  VCL->SetVisible("lUnit", k7310);
  for (const char* control : {"lCrc32", "eCrc32", "lSha256", "eSha256"})
    VCL->SetVisible(control, kind == KindSoftwareDownload);
  ShowRecentFiles();
  if (kind == KindSoftwareDownload || kind == KindParameterDownload || kind == KindParameterUpload) {
    const bool download = kind == KindSoftwareDownload;
    VCL->SetVisible("lLength", download);
    VCL->SetVisible("eLength", download);
    VCL->SetVisible("eAddr", download);
  }
  UpdateProgress();
}

void TFrSerSwDl::LayoutGrid(uint8_t kind) {
  switch (kind) {
    case KindSoftwareDownload: {
      std::vector<TGridColumn> columns{{64, ""}};
      for (int c = 1; c <= 16; ++c) {
        char header[8];
        std::snprintf(header, sizeof header, "%02x", c - 1);
        columns.push_back({32, header});
      }
      sgBinData->Layout(columns, 2);
      break;
    }
    case KindParameterDownload:
      // The note at the row's end stays in sight in the grid of a window of
      // the design size: the description gives it room.
      sgBinData->Layout(
          {{100, "Par. No."}, {220, "Description"}, {60, "File"}, {60, "Old"}, {60, "New"}, {140, "Note"}}, 2);
      break;
    case KindParameterUpload:
      sgBinData->Layout({{100, "Par. No."}, {300, "Description"}, {60, "Value"}}, 2);
      break;
    default:
      break;
  }
}

void TFrSerSwDl::FillParameterRows() {
  TGridCells& g = *sgBinData;
  const std::vector<std::string> lines = Model.SwDl.DataLines();
  const bool download = Model.SwDl.OperationKind() == KindParameterDownload;
  CutLines.clear();
  RowLines.assign(1, 0);
  if (download)
    for (const TLongParameterValue& cut : LongParameterValues(lines)) CutLines.push_back(cut.Line);
  for (size_t i = 0; i < lines.size(); ++i) {
    int32_t number = 0;
    std::string value, description;
    if (!ParseParameterLine(lines[i], number, value, description) || number <= 0) continue;
    if (!g.Cell(0, g.RowCount() - 1).empty()) g.SetRowCount(g.RowCount() + 1);
    const int row = g.RowCount() - 1;
    g.SetCell(0, row, std::to_string(number));
    g.SetCell(1, row, description);
    g.SetCell(FileColumn, row, value);
    RowLines.resize(static_cast<size_t>(row) + 1, 0);
    RowLines[static_cast<size_t>(row)] = static_cast<int>(i) + 1;
    if (download) MarkParameterRow(row);
  }
}

void TFrSerSwDl::MarkParameterRow(int row) {
  TGridCells& g = *sgBinData;
  const int line = row < static_cast<int>(RowLines.size()) ? RowLines[static_cast<size_t>(row)] : 0;
  const std::string& file = g.Cell(FileColumn, row);
  const std::string& got = g.Cell(NewColumn, row);
  std::string mark;
  if (std::find(CutLines.begin(), CutLines.end(), line) != CutLines.end())
    mark = "cut: sent as " + WireParameterValue(file);
  else if (!got.empty() && got != file)
    mark = "differs from the file";
  if (g.Cell(MarkColumn, row) != mark) g.SetCell(MarkColumn, row, mark);
}

void TFrSerSwDl::ClearParameterResults() {
  TGridCells& g = *sgBinData;
  g.ClearColumn(3);
  g.ClearColumn(NewColumn);
  for (int r = 1; r < g.RowCount(); ++r) MarkParameterRow(r);
}

int TFrSerSwDl::DifferingValues() const {
  const TGridCells& g = *sgBinData;
  int differing = 0;
  // The whole file value: a value the frame cut never reads back as the
  // file has it.
  for (int r = 1; r < g.RowCount(); ++r)
    if (!g.Cell(NewColumn, r).empty() && g.Cell(NewColumn, r) != g.Cell(FileColumn, r)) ++differing;
  return differing;
}

void TFrSerSwDl::ClearGridBody() {
  TGridCells& g = *sgBinData;
  g.SetRowCount(2);
  for (int c = 0; c < g.ColCount(); ++c) g.SetCell(c, 1, "");
}

void TFrSerSwDl::Update() {
  RefreshControls();
  TModelSwDl& swdl = Model.SwDl;
  const uint8_t kind = swdl.OperationKind();

  MemoClear();
  const std::shared_ptr<const HexFile> image = kind == KindSoftwareDownload ? swdl.CurrentImage() : nullptr;
  if (image && image->Lines()) {
    // The memo shows the image's own lines, kept alive with the image.
    MemoShowLines(std::shared_ptr<const std::vector<std::string>>(image, image->Lines()));
  } else if (swdl.HasDataLines()) {
    MemoAppend(swdl.DataLines());
  }

  LayoutGrid(kind);

  if (kind == KindSoftwareDownload) {
    if (image && image->IsLoaded()) {
      const int32_t used = image->UsedLength();
      VCL->SetText("eLength", used >= 1 ? std::to_string(used) : std::string());
      sgBinData->ShowHexDump([image](int32_t address) { return image->ByteAt(address); }, swdl.ImageBase(), used);
    } else {
      // No image for this operation: no length of another one lingers.
      VCL->SetText("eLength", "");
    }
  }
  if (kind == KindParameterDownload || kind == KindParameterUpload) FillParameterRows();
  ShowChecksums();
  UpdateProgress();
  ContinueBackup();
}

void TFrSerSwDl::StartBackup() {
  const std::shared_ptr<const HexFile> image = Model.SwDl.CurrentImage();
  auto job = std::make_shared<CmK7310Job>();
  BackupJobPtr = job;
  K7310ProcessorsWritten(*image, job->Wanted);
  BackupName =
      (std::filesystem::path(TDialogFolders::WorkingFolder()) / BackupFileName(std::time(nullptr))).string();
  Backup = TBackupStep::Reading;
  BackupStarted = false;
  BackupRestarts = Model.Restarts();
  Model.SwDl.ClearRunOutcome();
  // The download channel gives up the port; the restart builds the read's.
  Model.SetLook(std::make_shared<TRunLook>(K7310BackupLook(job, BackupName, DeskLineSettings)));
  Main.RequestRestart();
}

void TFrSerSwDl::ContinueBackup() {
  if (Backup == TBackupStep::None || Model.Restarts() == BackupRestarts || Main.RestartPending) return;
  if (Backup == TBackupStep::Reading) {
    if (BackupStarted || !Model.CurrentLook()) return;
    BackupStarted = true;
    UASwDlStart start;
    Controller.Execute(start);
    if (Model.ChannelState() == CmState::PortAbsent) {
      // The channel has said why the port did not open: no backup, no download.
      Backup = TBackupStep::None;
      Model.SetLook(nullptr);
      Main.RequestRestart();
    }
    return;
  }
  if (Model.CurrentLook()) return;
  if (Backup == TBackupStep::Asking) {
    // Nothing has been erased: No, the default, leaves the device as it is.
    const std::string question = "The backup failed: " + BackupCause + ". Download anyway?";
    if (Dialogs().MessageBox(question, "Backup", TMsgIcon::Warning, mbYes | mbNo, mbNo) != mbYes) {
      Backup = TBackupStep::None;
      return;
    }
  }
  // The download's line and record name the backup it was made after.
  if (Backup == TBackupStep::Downloading) Model.SetRunBackup(BackupName);
  Backup = TBackupStep::None;
  UASwDlStart start;
  Controller.Execute(start);
  RefreshControls();
}

void TFrSerSwDl::RunEnded() {
  if (Backup != TBackupStep::Reading || !BackupStarted) return;
  const CmPhase outcome = Model.SwDl.RunOutcome();
  const TLookFinding& finding = Model.LookFinding();
  if (outcome == CmPhase::Stopped) {
    // Aborted by the user: no download either.
    Backup = TBackupStep::None;
  } else if (outcome == CmPhase::Done && finding.End == TLookEnd::Done) {
    Backup = TBackupStep::Downloading;
  } else {
    BackupCause = !finding.Cause.empty() ? finding.Cause
                  : !Model.SwDl.RunCause().empty() ? Model.SwDl.RunCause()
                                                   : std::string("the port failed");
    Backup = TBackupStep::Asking;
  }
  // The port goes back to the download channel; the rest follows once it
  // has it (ContinueBackup).
  Model.SetLook(nullptr);
  BackupRestarts = Model.Restarts();
  Main.RequestRestart();
}

void TFrSerSwDl::RestartFailed(const std::string& error) {
  // Only a backup before the download waits for a restart: for the port to
  // go to the backup's channel, or back to the download's after it.
  if (Backup == TBackupStep::None || (Backup == TBackupStep::Reading && BackupStarted)) return;
  const bool written = Backup == TBackupStep::Downloading;
  const std::string when = Backup == TBackupStep::Reading ? "for the backup" : "again after the backup";
  Backup = TBackupStep::None;
  Model.SetLook(nullptr);
  // The download's line and record, with the cause on the bar; the box
  // has shown the error itself.
  if (written) Model.SetRunBackup(BackupName);
  Model.FailRunUnstarted("the port could not be opened " + when + " (" +
                         error.substr(0, error.find_first_of("\r\n")) +
                         "): nothing was erased; check the port and start the download again");
  // The download's channel is built again, so that the view works at once.
  Main.RequestRestart();
  RefreshControls();
}

void TFrSerSwDl::ShowChecksums() {
  const std::optional<TImageChecksum> sums = Model.SwDl.OperationKind() == KindSoftwareDownload
                                                 ? Model.SwDl.CurrentImageChecksum()
                                                 : std::nullopt;
  VCL->SetText("eCrc32", sums ? Crc32Text(sums->Crc32) : std::string());
  VCL->SetText("eSha256", sums ? sums->Sha256 : std::string());
  VCL->SetHint("eSha256", sums ? sums->Sha256 : std::string());
}

void TFrSerSwDl::ShowRecentFiles() {
  const uint8_t kind = Model.SwDl.OperationKind();
  const bool opens = kind == KindSoftwareDownload || kind == KindParameterDownload;
  VCL->SetVisible("lRecent", opens);
  VCL->SetVisible("cbRecent", opens);
  const std::vector<std::string> files =
      opens ? Main.RecentFiles().Files(Model.SwDl.GetOperation()) : std::vector<std::string>{};
  VCL->SetEnabled("cbRecent", !files.empty());
  if (files == RecentFiles) return;
  RecentFiles = files;
  // The name first, where a narrow list shows it; the folder after it.
  std::vector<std::string> entries;
  for (const std::string& file : files) {
    const std::filesystem::path path(file);
    entries.push_back(path.filename().string() + "  (" + path.parent_path().string() + ")");
  }
  VCL->SetItems("cbRecent", entries);
  VCL->SetItemHints("cbRecent", files);
  // Nothing shown as chosen: a pick is an action, not a setting.
  VCL->SetItemIndex("cbRecent", -1);
}

void TFrSerSwDl::TakeReceivedLines() {
  TModelSwDl& swdl = Model.SwDl;
  std::vector<std::string> taken;
  std::string line;
  while (swdl.TakeReceivedLine(line)) taken.push_back(std::move(line));
  if (!taken.empty()) {
    MemoAppend(taken);
    return;
  }
  if (!swdl.DataLines().empty()) return;
  // The list was emptied: a new reception starts.
  MemoClear();
  ClearGridBody();
  swdl.SetReceivedFileName("");
  SetFileName("");
}

void TFrSerSwDl::ApplyParameterResults() {
  TGridCells& g = *sgBinData;
  const TParameterResults results = Model.SwDl.TakeParameterResults();
  for (size_t i = 0; i < results.ParNumbers.size(); ++i) {
    const int32_t n = DecimalOf(results.ParNumbers[i]);
    if (n < 0) continue;
    for (int r = 1; r < g.RowCount(); ++r) {
      if (DecimalOf(g.Cell(0, r)) != n) continue;
      if (r == 1) ClearParameterResults();
      if (i < results.PreviousValues.size()) g.SetCell(3, r, results.PreviousValues[i]);
      if (i < results.NewValues.size()) g.SetCell(NewColumn, r, results.NewValues[i]);
      MarkParameterRow(r);
    }
  }
}

void TFrSerSwDl::StateChanged() {
  RefreshControls();
  TModelSwDl& swdl = Model.SwDl;
  if (swdl.ListChanged.exchange(false)) TakeReceivedLines();
  if (swdl.ReceiveStopped.exchange(false)) {
    ClearGridBody();
    FillParameterRows();
    try {
      // The lines received, as the memo shows them.
      WriteTextLines("CPSTORE.TXT", MemoLines());
    } catch (const std::exception& e) {
      Main.ShowError(e.what());
    }
  }
  swdl.CommandIssued = false;
  if (swdl.ParameterTableChanged.exchange(false)) ApplyParameterResults();
  UpdateProgress();
}

void TFrSerSwDl::UpdateProgress() {
  TModelSwDl& swdl = Model.SwDl;
  const uint8_t kind = swdl.OperationKind();
  CmRunStatus status = swdl.RunStatus();
  // From the start request on, before the channel's first status of the run:
  // the run is connecting.
  const bool download = kind == KindSoftwareDownload || kind == KindParameterDownload;
  if (!IsRunPhase(status.Phase) && download && Model.InTransfer() && swdl.RunOutcome() == CmPhase::Idle) {
    status = CmRunStatus{};
    status.Phase = CmPhase::Connecting;
  }
  // A reception has no end known beforehand: no bar while it runs.
  if (!download || !IsRunPhase(status.Phase)) {
    ShowOutcome();
    return;
  }
  // The fill is the whole run; the part and its phase are in the text.
  const TRunMeter* meter = swdl.RunMeter();
  const TRunFigures whole = meter ? meter->Figures() : TRunFigures{};
  const TRunWait wait = Main.RunWatch() ? Main.RunWatch()->Wait() : TRunWait{};
  TBarState bar = pbProgress;
  // A backup before the download reads the device.
  bar.Text = RunProgressText(status, swdl.GetOperation(), &whole, wait, Model.CurrentLook() != nullptr);
  bar.Look = TBarLook::Running;
  bar.Minimum = 0;
  bar.Maximum = WholeRunBarRange;
  bar.Value = static_cast<int>(whole.Fraction * WholeRunBarRange);
  bar.Visible = true;
  ShowProgressBar(bar);
}

// After a run the bar stays, telling how it ended: the state texts read the
// same before and after a run without the final reboot, the bar does not.
void TFrSerSwDl::ShowOutcome() {
  TModelSwDl& swdl = Model.SwDl;
  TBarState bar = pbProgress;
  const CmPhase outcome = swdl.RunOutcome();
  // A firmware download that ended in the middle has left the device with
  // part of the new firmware: the technician must download again.
  const bool incomplete = swdl.OperationKind() == KindSoftwareDownload && swdl.RunInterrupted();
  std::string text = RunOutcomeText(outcome, swdl.IsK7310Download(), incomplete, swdl.RunCause());
  const uint8_t kind = swdl.OperationKind();
  switch (outcome) {
    case CmPhase::Done:
      bar.Minimum = 0;
      bar.Maximum = WholeRunBarRange;
      bar.Value = WholeRunBarRange;
      bar.Look = TBarLook::Running;
      if (kind == KindParameterDownload) {
        // Done as a run, but a value read back that is not the file's is
        // what the technician must see.
        const int differing = DifferingValues();
        if (differing > 0) text = ParametersDifferText(differing);
      }
      if (kind == KindParameterUpload && swdl.DataLines().empty()) {
        // A reception that got no line at all: nothing to save either.
        text = "Nothing received";
        bar.Value = 0;
        bar.Look = TBarLook::Stopped;
      }
      break;
    case CmPhase::Failed:
    case CmPhase::Stopped:
      // Where the run got to stays shown.
      if (bar.Maximum <= bar.Minimum) {
        bar.Minimum = 0;
        bar.Maximum = WholeRunBarRange;
      }
      bar.Value = std::clamp(bar.Value, bar.Minimum, bar.Maximum);
      bar.Look = outcome == CmPhase::Failed ? TBarLook::Failed : TBarLook::Stopped;
      break;
    default: {
      // Before a run: a firmware download that takes long at this rate
      // says so once its file is loaded.
      const std::shared_ptr<const HexFile> image = kind == KindSoftwareDownload ? swdl.CurrentImage() : nullptr;
      // The backup before the download counts, when it is set.
      const double backup = image && Main.BackupBeforeDownload && swdl.IsK7310Download()
                                ? K7310BackupEstimateSeconds(*image, swdl.GetBaudRate(), swdl.GetParity())
                                : 0;
      const std::string warning =
          image && swdl.HasData()
              ? LongRunText(swdl.GetBaudRate(), backup + RunEstimateSeconds(swdl.GetOperation(), *image,
                                                                           swdl.GetBaudRate(), swdl.GetParity()))
              : std::string();
      bar.Look = TBarLook::Running;
      bar.Visible = !warning.empty();
      bar.Minimum = 0;
      bar.Maximum = WholeRunBarRange;
      bar.Value = 0;
      bar.Text = warning;
      ShowProgressBar(bar);
      return;
    }
  }
  bar.Text = text;
  bar.Visible = true;
  ShowProgressBar(bar);
}

void TFrSerSwDl::bOpenClick() {
  if (bOpenMode == TOpenMode::Open)
    OpenFile();
  else
    SaveReceivedLines();
}

std::string TFrSerSwDl::DialogPurpose() const { return "operation " + std::to_string(Model.SwDl.GetOperation()); }

void TFrSerSwDl::OpenFile() {
  const uint8_t kind = Model.SwDl.OperationKind();
  if (kind == KindSoftwareDownload) ODHexFile.Filter = HexFilter;
  if (kind == KindParameterDownload) ODHexFile.Filter = TextFilter;
  ODHexFile.FileName.clear();
  ODHexFile.InitialDir = Main.DialogFolders().StartFolder(DialogPurpose());
  std::string fileName;
  if (!Dialogs().OpenFile(ODHexFile, fileName)) return;
  Main.DialogFolders().Used(DialogPurpose(), fileName);
  LoadChosenFile(fileName);
}

void TFrSerSwDl::LoadChosenFile(const std::string& fileName) {
  const uint8_t kind = Model.SwDl.OperationKind();
  const uint8_t operation = Model.SwDl.GetOperation();
  if (RefuseUnreadableFile(fileName)) {
    // A file gone from its folder is no longer offered.
    if (!FileExists(fileName)) {
      Main.RecentFiles().Remove(operation, fileName);
      ShowRecentFiles();
    }
    return;
  }
  try {
    bool loaded = false;
    if (kind == KindSoftwareDownload) {
      loaded = LoadHexFile(fileName);
    } else if (kind == KindParameterDownload) {
      loaded = LoadParameterFile(fileName);
    } else {
      UASwDlFileLoad action;
      action.FileName = fileName;
      Controller.Execute(action);
    }
    if (loaded) {
      Main.RecentFiles().Add(operation, fileName);
      ShowRecentFiles();
    }
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
  }
}

void TFrSerSwDl::cbRecentChange(int index) {
  const std::vector<std::string> files = RecentFiles;
  VCL->SetItemIndex("cbRecent", -1);
  if (index < 0 || index >= static_cast<int>(files.size())) return;
  LoadChosenFile(files[index]);
}

void TFrSerSwDl::FileDropped(const std::string& fileName) {
  const uint8_t kind = Model.SwDl.OperationKind();
  // Only where Open opens a file: not into a reception, not without an
  // operation.
  if ((kind != KindSoftwareDownload && kind != KindParameterDownload) || bOpenMode != TOpenMode::Open) {
    Dialogs().Beep();
    return;
  }
  LoadChosenFile(fileName);
}

// Refused as a file that cannot be opened is: the operation keeps its file.
void TFrSerSwDl::RefuseFileWithoutData() {
  Dialogs().MessageBox(Model.SwDl.NoDataText(), "Error", TMsgIcon::Error, mbOK);
}

// A load ends a run in progress (its Stop, as Abort sends it): asked last,
// once the file is known to load, so that No leaves the run and nothing
// else is lost.
bool TFrSerSwDl::RunMayBeReplaced() {
  return !Model.InTransfer() || Main.RunQuestions().AskAbortDownload() == TAbortAnswer::Yes;
}

bool TFrSerSwDl::LoadHexFile(const std::string& fileName) {
  std::shared_ptr<HexFile> image = Model.SwDl.PrepareImage(fileName);
  // Before the load report: a text file named .hex is all damaged records.
  if (RefuseNonHexFile(*image, fileName)) return false;
  if (!Model.SwDl.HoldsData(*image)) {
    RefuseFileWithoutData();
    return false;
  }
  if (!AcceptHexLoadReport(image->Report(), fileName)) return false;
  if (!RunMayBeReplaced()) return false;
  UASwDlFileLoad action;
  action.FileName = fileName;
  action.Prepared = std::move(image);
  Controller.Execute(action);
  return true;
}

bool TFrSerSwDl::LoadParameterFile(const std::string& fileName) {
  auto lines = std::make_unique<std::vector<std::string>>(TModelSwDl::PrepareParameterLines(fileName));
  if (RefuseEmptyTextFile(*lines, fileName)) return false;
  if (!Model.SwDl.HoldsData(*lines)) {
    RefuseFileWithoutData();
    return false;
  }
  // Asked before the file replaces the list in use: No keeps that one.
  if (!AcceptLongParameterValues(LongParameterValues(*lines))) return false;
  if (!RunMayBeReplaced()) return false;
  UASwDlFileLoad action;
  action.FileName = fileName;
  action.PreparedLines = std::move(lines);
  Controller.Execute(action);
  WarnOversizedParameterLines(OversizedParameterLines(Model.SwDl.DataLines()), fileName);
  return true;
}

void TFrSerSwDl::SaveReceivedLines() {
  std::string fileName;
  sdParFile.FileName.clear();
  for (;;) {
    sdParFile.InitialDir = Main.DialogFolders().StartFolder(DialogPurpose());
    if (!Dialogs().SaveFile(sdParFile, fileName)) return;
    Main.DialogFolders().Used(DialogPurpose(), fileName);
    if (!FileExists(fileName)) break;
    const std::string question = "File:\r\n" + fileName + "\r\nexists. Overwrite?";
    // Enter keeps the file that is there.
    if (Dialogs().MessageBox(question, "Error", TMsgIcon::None, mbOK | mbCancel, mbCancel) == mbOK) break;
    // Shown again with the name just chosen, for the user to change it.
    sdParFile.FileName = fileName;
  }
  try {
    WriteTextLines(fileName, MemoLines());
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
    return;
  }
  Model.SwDl.SetReceivedFileName(fileName);
  SetFileName(fileName);
}

void TFrSerSwDl::bDownloadClick() {
  // Aimed at what the button said a moment ago (Abort, and the run ended
  // as the user clicked): not what it says now.
  if (ClickTooSoon()) return;
  try {
    if (bDownloadMode == TDownloadMode::Abort) {
      // The run may have ended before the button followed: nothing to ask.
      if (Model.InTransfer() && Main.RunQuestions().AskAbortDownload() == TAbortAnswer::Yes) {
        UASwDlAbort action;
        Controller.Execute(action);
      }
    } else {
      bool start = true;
      if (Model.SwDl.OperationKind() == KindParameterUpload && sgBinData->RowCount() >= 2 && eFileName.empty() &&
          !sgBinData->Cell(0, 1).empty()) {
        start = Dialogs().MessageBox("Previous received data not save. Get new data?", "Data from Device",
                                     TMsgIcon::None, mbYes | mbNo) == mbYes;
      }
      if (start && Main.BackupBeforeDownload && Model.SwDl.IsK7310Download() && Model.SwDl.CurrentImage() &&
          Backup == TBackupStep::None) {
        StartBackup();
        start = false;
      }
      if (start) {
        if (Model.SwDl.OperationKind() == KindParameterDownload) ClearParameterResults();
        UASwDlStart action;
        Controller.Execute(action);
      }
    }
  } catch (const std::exception& e) {
    Main.ShowError(e.what());
  }
  RefreshControls();
}

void TFrSerSwDl::cbConnectionTypeChange(int index) {
  ConnectionTypeIndex = index;
  Main.SelectConnection(index, false, true);
}

void TFrSerSwDl::cbOperationChange(int index) {
  // Another operation restarts the communication: a running transfer ends
  // only when the user agrees.
  if (index != Model.SwDl.GetOperation() && !Main.TransferMayEnd()) {
    VCL->SetItemIndex("cbOperation", Model.SwDl.GetOperation());
    return;
  }
  if (index >= 0) {
    UASwDlOperationSelect action;
    action.Operation = static_cast<uint8_t>(index);
    Controller.Execute(action);
  }
  Main.SelectOperation(Model.SwDl.GetOperation());
}

// The state text: the widget side shows its start (where a long text says
// what it is about), the whole of it as the field's tooltip.
void TFrSerSwDl::StateTextChanged(void* self) {
  auto* view = static_cast<TFrSerSwDl*>(self);
  const std::string text = view->Model.SwDl.StateText.Get();
  view->VCL->SetText("eState", text);
  view->VCL->SetHint("eState", text);
}

void TFrSerSwDl::AddressTextChanged(void* self) {
  auto* view = static_cast<TFrSerSwDl*>(self);
  view->VCL->SetText("eAddr", view->Model.SwDl.AddressText.Get());
  view->UpdateProgress();
}

void TFrSerSwDl::UnitTextChanged(void* self) {
  auto* view = static_cast<TFrSerSwDl*>(self);
  view->VCL->SetText("EUnit", view->Model.SwDl.UnitText.Get());
  view->UpdateProgress();
}
