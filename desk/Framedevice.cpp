/*
 * Runs four checks against the device on the configured port: identify, back up its flash to a HEX
 * file, verify its flash against a HEX file, and compare its parameters with a text file. The
 * results are shown in a grid, a result line and a progress bar. A click picks any file and builds
 * a TRunLook; Begin hands it to the model and asks the main window for a restart, so the download
 * channel gives up the port. StartWhenReady, called from Update, starts the run only once the
 * restart count has moved. RunEnded shows the results, and HandBack clears the look and restarts
 * once more. Check is the check under way, Started tells whether its run has begun, and LastCheck
 * names whose outcome the grid and the bar show.
 */
#include "desk/Framedevice.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "comm/Channelcodes.h"
#include "core/Backupfile.h"
#include "core/Backupimage.h"
#include "core/Controller.h"
#include "core/Groupednumber.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "core/Textfile.h"
#include "core/Useraction.h"
#include "desk/Dialogfolders.h"
#include "desk/Dialogs.h"
#include "desk/Linetext.h"
#include "desk/Loadwarnings.h"
#include "desk/Mainform.h"
#include "desk/Mainside.h"
#include "desk/Progresstext.h"
#include "desk/Runwatch.h"
#include "hex/Hexfile.h"

namespace {
constexpr const char* HexFilter = "Intel HEX files (*.hex)|*.HEX";
constexpr const char* TextFilter = "Text files (*.txt)|*.TXT";

// The check's name as the result line begins it; None gives an empty text.
const char* CheckName(TFrDevice::TCheck check) {
  switch (check) {
    case TFrDevice::TCheck::Identify: return "Identify";
    case TFrDevice::TCheck::BackUp: return "Back up";
    case TFrDevice::TCheck::Verify: return "Verify";
    case TFrDevice::TCheck::Compare: return "Compare";
    case TFrDevice::TCheck::None: break;
  }
  return "";
}

// What lResult says while a check runs (the bar says how far it is).
std::string CheckUnderWay(TFrDevice::TCheck check) {
  switch (check) {
    case TFrDevice::TCheck::Identify: return "Identify: asking the device's boot loaders who they are";
    case TFrDevice::TCheck::BackUp: return "Back up: reading the device's flash; nothing is erased or written";
    case TFrDevice::TCheck::Verify: return "Verify: reading the device's flash and comparing it with the file";
    case TFrDevice::TCheck::Compare: return "Compare: reading the device's parameters";
    case TFrDevice::TCheck::None: break;
  }
  return "";
}

// A size that cannot be read shows as "?", so the result line is still written; otherwise the byte
// count goes through GroupedNumber.
std::string FileSizeText(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? std::string("?") : GroupedNumber(static_cast<int64_t>(size));
}
}  // namespace

TFrDevice::TFrDevice(TFMain& main, TModel& model, TController& controller)
    : Main(main), Model(model), Controller(controller) {
  // The form is built first because both the widget side and the grid come from it. The sgResults
  // row is dereferenced without a check, so the form must have one.
  const TForm form = DeviceCheckForm(*this);
  VCL = main.Widgets().CreateViewSide(form);
  sgResults = std::make_unique<TGridCells>(*VCL, *FormControl(form, "sgResults"));
  TModelSwDl& swdl = Model.SwDl;
  // StateTextChanged is static and gets this as self. The subscription is kept in Subscriptions so
  // the destructor can cancel it.
  Subscriptions.Add(&swdl.StateText, swdl.StateText.Subscribe(&TFrDevice::StateTextChanged, this));
  swdl.StateText.Invalidate();

  // This view's menu item is checked and greyed, and the download view's item is offered.
  Main.SetMenuEnabled("MIViewDevice", false);
  Main.SetMenuChecked("MIViewDevice", true);
  Main.SetMenuEnabled("MIViewSwDl", true);
  Main.SetMenuChecked("MIViewSwDl", false);
  // Five columns with only the first titled, and two rows, until a check fills the grid.
  sgResults->Layout({{160, "Processor"}, {120, ""}, {120, ""}, {120, ""}, {460, ""}}, 2);
  SetResult("");
  ShowButtons();
}

TFrDevice::~TFrDevice() {
  // The subscriptions go before the widget side, because their handler writes into VCL.
  Subscriptions.UnsubscribeAll();
  // A check's outcome is this view's: the download view shows its own.
  if (LastCheck != TCheck::None || Check != TCheck::None) Model.SwDl.ClearRunOutcome();
  // The grid draws through VCL, so it is reset first.
  sgResults.reset();
  VCL.reset();
}

bool TFrDevice::Trx5170() const { return Model.SwDl.GetOperation() == OpSwDlTrx5170; }

const TLookFinding& TFrDevice::Finding() const { return Model.LookFinding(); }

// Called in slot order. Besides refreshing the texts, this is where a check waiting on its restart
// gets started, which is why the buttons and the bar are redrawn after StartWhenReady.
void TFrDevice::Update() {
  VCL->SetText("EPort", Model.PortName());
  VCL->SetText("eDevice", Trx5170() ? "TRX5170L" : "K7310");
  ShowLines();
  Main.SetMenuVisible("MIViewSettings", true);
  // Settings are greyed while a check holds the port.
  Main.SetMenuEnabled("MIViewSettings", Check == TCheck::None);
  StartWhenReady();
  ShowButtons();
  UpdateProgress();
}

void TFrDevice::ShowLines() {
  // An operation without Settings yet shows an empty line.
  auto line = [this](uint8_t operation) {
    const PortSettings* settings = Model.SwDl.OpState(operation).Settings.get();
    return settings ? LineSettingsText(settings->BaudRate, settings->Parity) : std::string();
  };
  VCL->SetText("lLine", "Firmware: " + line(Trx5170() ? OpSwDlTrx5170 : OpSwDlK7310));
  VCL->SetText("lParLine", "Parameters: " + line(OpParDl));
}

void TFrDevice::ShowButtons() {
  // Stop is enabled for any check, including one whose run has not started. Back up and verify are
  // offered only when Trx5170() is false.
  const bool idle = Check == TCheck::None && !Model.InTransfer();
  VCL->SetEnabled("bIdentify", idle);
  VCL->SetEnabled("bBackUp", idle && !Trx5170());
  VCL->SetEnabled("bVerify", idle && !Trx5170());
  VCL->SetEnabled("bCompare", idle);
  VCL->SetEnabled("bStop", Check != TCheck::None);
}

void TFrDevice::SetResult(const std::string& text) {
  lResultText = text;
  VCL->SetText("lResult", text);
}

void TFrDevice::StateTextChanged(void* self) {
  auto* view = static_cast<TFrDevice*>(self);
  const std::string text = view->Model.SwDl.StateText.Get();
  view->VCL->SetText("eState", text);
  view->VCL->SetHint("eState", text);
}

// Starts in the folder last used for the purpose, but the operation's most recent file, when there
// is one, wins with both its folder and its name. The folder is recorded only when a file was
// chosen.
bool TFrDevice::ChooseFile(uint8_t operation, const std::string& purpose, const char* filter, std::string& file) {
  TFileDialogRequest request;
  request.Filter = filter;
  request.InitialDir = Main.DialogFolders().StartFolder(purpose);
  const std::vector<std::string>& recent = Main.RecentFiles().Files(operation);
  if (!recent.empty()) {
    // The file loaded last for that device, in its folder.
    const std::filesystem::path last(recent.front());
    request.InitialDir = last.parent_path().string();
    request.FileName = last.filename().string();
  }
  if (!Dialogs().OpenFile(request, file)) return false;
  Main.DialogFolders().Used(purpose, file);
  return true;
}

// Identify fills Identity when Trx5170() holds and Job otherwise; ShowIdentify tells the two apart
// the same way.
void TFrDevice::bIdentifyClick() {
  if (Check != TCheck::None) return;
  if (Trx5170()) {
    Identity = std::make_shared<CmTrx5170Identity>();
    Begin(TCheck::Identify, std::make_shared<TRunLook>(Trx5170IdentifyLook(Identity)), "");
    return;
  }
  Job = std::make_shared<CmK7310Job>();
  Begin(TCheck::Identify, std::make_shared<TRunLook>(K7310IdentifyLook(Job, DeskLineSettings)), "");
}

void TFrDevice::bBackUpClick() {
  if (Check != TCheck::None || Trx5170()) return;
  TFileDialogRequest request;
  request.Filter = HexFilter;
  request.DefaultExt = "hex";
  request.InitialDir = TDialogFolders::WorkingFolder();
  request.FileName = BackupFileName(std::time(nullptr));
  std::string file;
  // Loops until a new file is named or an overwrite is confirmed; a cancel in the save dialog ends
  // the click without a check. Declining the overwrite reopens the dialog with the name just
  // given.
  for (;;) {
    if (!Dialogs().SaveFile(request, file)) return;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) break;
    const std::string question = "File:\r\n" + file + "\r\nexists. Overwrite?";
    // Enter keeps the file that is there.
    if (Dialogs().MessageBox(question, "Error", TMsgIcon::None, mbOK | mbCancel, mbCancel) == mbOK) break;
    request.FileName = file;
  }
  Job = std::make_shared<CmK7310Job>();
  // The processors a backup reads come from BackupWanted, copied into the new job.
  std::copy(std::begin(BackupWanted), std::end(BackupWanted), std::begin(Job->Wanted));
  Begin(TCheck::BackUp, std::make_shared<TRunLook>(K7310BackupLook(Job, file, DeskLineSettings)), file);
}

void TFrDevice::bVerifyClick() {
  if (Check != TCheck::None || Trx5170()) return;
  std::string file;
  if (!ChooseFile(OpSwDlK7310, "device verify", HexFilter, file)) return;
  std::shared_ptr<HexFile> image;
  {
    // A scratch TModelSwDl, living only within the braces, reads the image for OpSwDlK7310 and
    // leaves Model.SwDl untouched.
    TModelSwDl reader;
    reader.SetOperation(OpSwDlK7310);
    try {
      image = reader.PrepareImage(file);
    } catch (const HexFileError& e) {
      Dialogs().MessageBox(e.what(), "Error", TMsgIcon::Error, mbOK);
      return;
    }
  }
  // A report with problems goes to AcceptHexLoadReport, and the check goes on only when that
  // returns true.
  if (!image->Report().Clean() && !AcceptHexLoadReport(image->Report(), file)) return;
  Job = std::make_shared<CmK7310Job>();
  const std::vector<int64_t> compared = K7310ComparedParts(*image, Job->Wanted);
  // When every compared count is 0, the file covers none of the processors, so the box says so and
  // nothing runs.
  if (std::all_of(compared.begin(), compared.end(), [](int64_t bytes) { return bytes == 0; })) {
    Dialogs().MessageBox(file + " holds no data for any of the four processors (0x08000000 to 0x080AFFFF)", "Error",
                         TMsgIcon::Error, mbOK);
    return;
  }
  Begin(TCheck::Verify, std::make_shared<TRunLook>(K7310VerifyLook(Job, image, file, DeskLineSettings)), file);
}

void TFrDevice::bCompareClick() {
  if (Check != TCheck::None) return;
  std::string file;
  if (!ChooseFile(OpParDl, "device compare", TextFilter, file)) return;
  std::vector<TDiffItem> sequence;
  try {
    sequence = ParameterDiffSequence(file);
  } catch (const TextFileError& e) {
    Dialogs().MessageBox(e.what(), "Error", TMsgIcon::Error, mbOK);
    return;
  }
  if (sequence.empty()) {
    Dialogs().MessageBox(file + " holds no parameter line to compare", "Error", TMsgIcon::Error, mbOK);
    return;
  }
  // Sequence is kept for the grid and a moved copy goes into the look. Values is shared with the
  // look, so ShowCompare reads the answers the run collected.
  Sequence = sequence;
  Values = std::make_shared<std::vector<CmDeviceValue>>();
  Begin(TCheck::Compare, std::make_shared<TRunLook>(ParamsDiffLook(Values, std::move(sequence), file)), file);
}

void TFrDevice::Begin(TCheck check, std::shared_ptr<const TRunLook> look, const std::string& file) {
  // A port of 0 or below means none is configured. Nothing changes then, so Check stays None and
  // no restart is asked for.
  if (Main.Config.Port <= 0) {
    // The start found no port that opens: nothing to take.
    Dialogs().MessageBox("No serial port is set: choose \"Serial\" and the port in Settings.", "Error",
                         TMsgIcon::Error, mbOK);
    return;
  }
  Check = check;
  Started = false;
  CheckFile = file;
  // The look's units per processor; ShowVerify lists only processors with a nonzero count.
  Parts = look->PartUnits;
  VCL->SetText("eFile", file);
  SetResult(CheckUnderWay(check));
  // The last check's table goes; this one's comes once it has ended.
  sgResults->Layout({{960, ""}}, 2);
  // The previous outcome is cleared so that neither the bar nor the destructor takes it for this
  // check's.
  Model.SwDl.ClearRunOutcome();
  // The download channel gives up the port; the restart builds the check's.
  RestartsBefore = Model.Restarts();
  Model.SetLook(std::move(look));
  Main.RequestRestart();
  ShowButtons();
  UpdateProgress();
}

void TFrDevice::StartWhenReady() {
  // Runs at most once per check, and only after the restart has happened and the look is in force.
  if (Check == TCheck::None || Started || Model.Restarts() == RestartsBefore || !Model.CurrentLook()) return;
  Started = true;
  UASwDlStart start;
  Controller.Execute(start);
  // When the port stayed absent, the check ends without a run and the look is handed back, so the
  // download channel returns.
  if (Model.ChannelState() == CmState::PortAbsent) {
    // The channel has said why the port did not open; there is no run.
    SetResult(std::string(CheckName(Check)) + " not run: " + Model.PortName() + " could not be opened");
    Check = TCheck::None;
    HandBack();
  }
}

void TFrDevice::RestartFailed(const std::string& error) {
  // Only a check whose run has not started is ended here; once it has started, RunEnded closes it.
  if (Check == TCheck::None || Started) return;
  // Only the error's first line is quoted in the result.
  SetResult(std::string(CheckName(Check)) + " not run: the port could not be opened (" +
            error.substr(0, error.find_first_of("\r\n")) + "): check the port and try again");
  Check = TCheck::None;
  HandBack();
  UpdateProgress();
}

// Clearing the look and restarting returns the port to the download channel. Callers set Check to
// None first, so ShowButtons enables the check buttons again.
void TFrDevice::HandBack() {
  Model.SetLook(nullptr);
  Main.RequestRestart();
  ShowButtons();
}

void TFrDevice::bStopClick() {
  if (Check == TCheck::None) return;
  // Before the run has begun there is nothing to abort, so the check is dropped here directly.
  if (!Started) {
    // Stopped before the run began: the port goes back at once.
    SetResult(std::string(CheckName(Check)) + ": stopped");
    Check = TCheck::None;
    HandBack();
    return;
  }
  UASwDlAbort abort;
  // Check stays set after the abort; RunEnded clears it once the run has stopped.
  Controller.Execute(abort);
}

// As a click on the window's surface does.
void TFrDevice::bCloseClick() { Main.FormClick(); }

// LastCheck keeps the check for ShowResults and the bar. Check is cleared before HandBack, so the
// buttons come back.
void TFrDevice::RunEnded() {
  if (Check == TCheck::None || !Started) return;
  LastCheck = Check;
  Check = TCheck::None;
  ShowResults();
  HandBack();
  UpdateProgress();
}

void TFrDevice::ShowResults() {
  const TLookFinding& finding = Finding();
  const std::string name = CheckName(LastCheck);
  const CmPhase outcome = Model.SwDl.RunOutcome();
  // A stopped or failed run gets its result line here, with "the port failed" when the finding
  // gives no cause. A Done run leaves the line to the Show method.
  if (outcome != CmPhase::Done) {
    const std::string cause = finding.Cause.empty() ? std::string("the port failed") : finding.Cause;
    SetResult(name + (outcome == CmPhase::Stopped ? ": stopped" : ": failed: " + cause));
  }
  switch (LastCheck) {
    case TCheck::Identify: ShowIdentify(); break;
    case TCheck::BackUp: ShowBackUp(); break;
    case TCheck::Verify: ShowVerify(); break;
    case TCheck::Compare: ShowCompare(); break;
    case TCheck::None: break;
  }
}

void TFrDevice::ShowIdentify() {
  const bool done = Model.SwDl.RunOutcome() == CmPhase::Done;
  // A revision that is empty shows as "no answer"; otherwise it goes through PrintableOrHex.
  if (Identity && Trx5170()) {
    sgResults->Layout({{160, "Device"}, {300, "Revision"}}, 2);
    sgResults->SetCell(0, 1, "TRX5170L");
    sgResults->SetCell(1, 1, Identity->Revision.empty() ? "no answer" : PrintableOrHex(Identity->Revision));
    if (done) SetResult("Identify: TRX5170L, revision " + PrintableOrHex(Identity->Revision));
    return;
  }
  // One row for each processor below the header row.
  sgResults->Layout({{160, "Processor"}, {100, "Boot loader"}, {100, "Product id"}, {100, "Get Version"}, {480, "Answer"}},
                    K7310ProcessorCount + 1);
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const CmK7310Unit& unit = Job->Units[p];
    const int row = p + 1;
    sgResults->SetCell(0, row, K7310Processors[p].Name);
    if (unit.Identified) {
      sgResults->SetCell(1, row, HexNumber(unit.BootVersion, 2));
      sgResults->SetCell(2, row, HexNumber(unit.ProductId, 4));
      sgResults->SetCell(3, row, HexNumber(unit.VersionByte, 2));
      sgResults->SetCell(4, row, "answers");
    } else {
      // A processor that answered without being identified gets K7310HalfAnswer; one that stayed
      // silent gets SilenceText.
      sgResults->SetCell(4, row, unit.Answered ? K7310HalfAnswer : SilenceText(unit, DeskLineSettings));
    }
  }
  // The rows are filled even after a stopped or failed run, but the result line is rewritten only
  // when the run is Done.
  if (!done) return;
  const TLookFinding& finding = Finding();
  const int answered = K7310Answered(*Job);
  // A count of 1 reads "1 processor answers" and 3 reads "3 processors answer". A Done run whose
  // finding ended otherwise shows the finding's cause.
  SetResult(finding.End == TLookEnd::Done
                ? "Identify: " + std::to_string(answered) + (answered == 1 ? " processor answers" : " processors answer")
                : "Identify: " + finding.Cause);
}

void TFrDevice::ShowBackUp() {
  sgResults->Layout({{160, "Processor"}, {120, "Bytes"}, {700, "Result"}}, K7310ProcessorCount + 1);
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const CmK7310Unit& unit = Job->Units[p];
    sgResults->SetCell(0, p + 1, K7310Processors[p].Name);
    // A processor that was not wanted shows only its name.
    if (!unit.Wanted) continue;
    // The byte count appears only for a complete read.
    if (unit.Complete) sgResults->SetCell(1, p + 1, GroupedNumber(static_cast<int64_t>(UsedFlashLength(unit.Flash))));
    sgResults->SetCell(2, p + 1,
                       unit.Complete    ? "read"
                       : unit.Protected ? "refuses to be read (read protection)"
                                        : SilenceText(unit, DeskLineSettings));
  }
  if (Model.SwDl.RunOutcome() != CmPhase::Done) return;
  const TLookFinding& finding = Finding();
  SetResult(finding.End == TLookEnd::Done
                ? "Back up: wrote " + CheckFile + " (" + FileSizeText(CheckFile) + " bytes)"
                : "Back up: " + finding.Cause);
}

void TFrDevice::ShowVerify() {
  sgResults->Layout({{160, "Processor"}, {120, "Bytes compared"}, {700, "Result"}}, K7310ProcessorCount + 1);
  int row = 1;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    // Rows are packed: only processors with compared bytes are listed, and row counts the rows
    // filled so far.
    if (static_cast<size_t>(p) >= Parts.size() || Parts[static_cast<size_t>(p)] == 0) continue;
    const CmK7310Unit& unit = Job->Units[p];
    sgResults->SetCell(0, row, K7310Processors[p].Name);
    sgResults->SetCell(1, row, GroupedNumber(Parts[static_cast<size_t>(p)]));
    sgResults->SetCell(2, row, K7310VerifyText(unit, p, DeskLineSettings));
    ++row;
  }
  // Never fewer than two rows, the header and one more, even when no processor was listed.
  sgResults->SetRowCount(std::max(row, 2));
  if (Model.SwDl.RunOutcome() != CmPhase::Done) return;
  const TLookFinding& finding = Finding();
  SetResult(finding.End == TLookEnd::Done ? "Verify: equal" : "Verify: " + finding.Cause);
}

void TFrDevice::ShowCompare() {
  sgResults->Layout({{50, "No."}, {260, "Description"}, {140, "File"}, {140, "Device"}, {80, "Differs"}},
                    std::max(static_cast<int>(Sequence.size()) + 1, 2));
  const std::vector<CmDeviceValue>& values = *Values;
  for (size_t i = 0; i < Sequence.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    sgResults->SetCell(0, row, std::to_string(Sequence[i].Number));
    sgResults->SetCell(1, row, Sequence[i].Description);
    sgResults->SetCell(2, row, Sequence[i].FileValue);
    // Rows beyond the values the device gave show the file's side only.
    if (i >= values.size()) continue;
    sgResults->SetCell(3, row, values[i].Value);
    sgResults->SetCell(4, row, values[i].Value != Sequence[i].FileValue ? "differs" : "");
  }
  if (Model.SwDl.RunOutcome() != CmPhase::Done) return;
  // With 2 of 10 device values differing, the line reads "Compare: 2 of 10 parameters differ". The
  // total counts the device values, not the file's lines.
  const size_t differing = DifferingParameters(Sequence, values);
  const std::string count = std::to_string(values.size());
  SetResult(differing == 0 ? "Compare: equal, " + count + " parameters"
                           : "Compare: " + std::to_string(differing) + " of " + count + " parameters " +
                                 (differing == 1 ? "differs" : "differ"));
}

void TFrDevice::UpdateProgress() {
  // Starts from the state last shown, so a field not set below keeps its value.
  TBarState bar = pbProgress;
  bar.Minimum = 0;
  bar.Maximum = WholeRunBarRange;
  const TModelSwDl& swdl = Model.SwDl;
  CmRunStatus status = swdl.RunStatus();
  if (Check != TCheck::None) {
    // Until the check's channel has published its run: connecting.
    if (!Started || !IsRunPhase(status.Phase)) {
      status = CmRunStatus{};
      status.Phase = CmPhase::Connecting;
    }
    const TRunLook* look = Model.CurrentLook();
    const TRunMeter* meter = swdl.RunMeter();
    const TRunFigures whole = meter ? meter->Figures() : TRunFigures{};
    const TRunWait wait = Main.RunWatch() ? Main.RunWatch()->Wait() : TRunWait{};
    // Without a look, the text is made for OpSwDlK7310.
    bar.Text = RunProgressText(status, look ? look->Operation : static_cast<uint8_t>(OpSwDlK7310), &whole, wait, true);
    bar.Look = TBarLook::Running;
    // The whole run's fraction is scaled to the range: 0.25 gives a quarter of WholeRunBarRange.
    bar.Value = static_cast<int>(whole.Fraction * WholeRunBarRange);
    bar.Visible = true;
    ShowBar(bar);
    return;
  }
  const CmPhase outcome = swdl.RunOutcome();
  // The bar is hidden when no check has ended here or its outcome has been cleared.
  if (LastCheck == TCheck::None || outcome == CmPhase::Idle) {
    bar.Visible = false;
    ShowBar(bar);
    return;
  }
  const TLookFinding& finding = Finding();
  bar.Visible = true;
  // After the run, the bar repeats the result line.
  bar.Text = lResultText;
  if (outcome == CmPhase::Done) {
    bar.Value = WholeRunBarRange;
    // A Done run keeps the running look when its finding ended Done or Differs; any other finding
    // shows as failed.
    bar.Look = finding.End == TLookEnd::Done || finding.End == TLookEnd::Differs ? TBarLook::Running : TBarLook::Failed;
  } else {
    // A stopped or failed run keeps the value it had reached, held within the range.
    bar.Value = std::clamp(bar.Value, 0, WholeRunBarRange);
    bar.Look = outcome == CmPhase::Failed ? TBarLook::Failed : TBarLook::Stopped;
  }
  ShowBar(bar);
}

void TFrDevice::ShowBar(const TBarState& bar) {
  // Equal states are skipped, so Update can call this on every slot without redrawing.
  if (bar == pbProgress) return;
  pbProgress = bar;
  VCL->ShowBar("pbProgress", bar);
}
