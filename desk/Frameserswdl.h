// The download and parameter view, shown for connection type "Serial": pick
// an operation, open its file, start and abort transfers, receive and save a
// device's parameters, watch the channel's progress. Its controls are those
// of its form (desk/Serswdlform.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/Commread7310.h"
#include "desk/Dialogs.h"
#include "desk/Form.h"
#include "desk/Framebase.h"
#include "desk/Gridcells.h"
#include "comm/Clock.h"

class TController;
class TFMain;
class TModel;

class TFrSerSwDl : public TFrBase {
 public:
  // What bOpen and bDownload do when clicked; their captions follow.
  enum class TOpenMode { Open, Save };
  enum class TDownloadMode { Start, Abort };

  TFrSerSwDl(TFMain& main, TModel& model, TController& controller);
  ~TFrSerSwDl() override;

  void Update() override;
  void StateChanged() override;
  int32_t GetConnection() override;
  void SetConnection(int32_t connection) override;
  void TransferChanged() override { RefreshControls(); }
  void ProgressChanged() override { UpdateProgress(); }
  // A backup before the download has ended: the download follows, or the
  // question whether it should.
  void RunEnded() override;
  // A restart the backup before the download waited for threw: the
  // download ends as failed, nothing having been erased.
  void RestartFailed(const std::string& error) override;

  // Widget side events: what the user clicked or chose.
  void bOpenClick();
  void bDownloadClick();
  void cbConnectionTypeChange(int index);
  void cbOperationChange(int index);
  // One of the operation's recent files picked: loaded as Open loads it.
  void cbRecentChange(int index);
  // A file dropped on the view: loaded as Open loads it (kinds 1 and 2).
  void FileDropped(const std::string& fileName);

  // Fields and buttons for the current operation's kind and channel state.
  void RefreshControls();
  void LayoutGrid(uint8_t kind);
  // One grid row per accepted parameter line of the operation's lines.
  void FillParameterRows();
  // The progress bar: over the whole run while one is under way (its waits
  // included), from the channel's run status and the run's waits; how the
  // last run ended afterwards.
  void UpdateProgress();
  // The bar once no run is in progress: how the last one ended; else, for a
  // firmware download that takes long at the line's rate, how long (see
  // LongRunText); else hidden.
  void ShowOutcome();
  // Parameter download: the rows whose value read back ("New") is not the
  // file's whole value.
  int DifferingValues() const;

  // What the logic last told the widget side, read by its rules.
  const std::string& OpenCaption() const { return bOpenCaption; }
  const std::string& DownloadCaption() const { return bDownloadCaption; }
  TOpenMode OpenMode() const { return bOpenMode; }
  TDownloadMode DownloadMode() const { return bDownloadMode; }
  // The memo's lines: the image's, the parameter file's or those received.
  std::vector<std::string> MemoLines() const;
  const TGridCells& Grid() const { return *sgBinData; }
  const TBarState& Bar() const { return pbProgress; }
  const std::string& FileNameShown() const { return eFileName; }
  const std::string& LineShown() const { return lLineText; }
  // The files cbRecent lists, the newest first.
  const std::vector<std::string>& RecentShown() const { return RecentFiles; }

  // The dialogs' requests as the views hand them over.
  TFileDialogRequest ODHexFile;
  TFileDialogRequest sdParFile;

  // The backup before a download (TFMain::BackupBeforeDownload): none, the
  // device being read, the question after a backup that failed, the
  // download to start once the port is back with the download channel.
  enum class TBackupStep { None, Reading, Asking, Downloading };
  TBackupStep BackupStep() const { return Backup; }
  const std::string& BackupFile() const { return BackupName; }
  // What the backup's channel fills in (the tests' stand-ins fill it).
  CmK7310Job* BackupJob() const { return BackupJobPtr.get(); }

 private:
  // The K7310 download backs the device up first: the processors the file
  // writes, read into BACKUP-<date>-<time>.hex in the working folder.
  void StartBackup();
  // Once the restart asked for has built the channel: the backup's run, or
  // the download (after the question, for a backup that failed).
  void ContinueBackup();

  // Subscription callbacks of the model's three status texts.
  static void StateTextChanged(void* self);
  static void AddressTextChanged(void* self);
  static void UnitTextChanged(void* self);

  void SetOpenMode(TOpenMode mode);
  // Start's caption says what starts ("Download", "Get from device" ...).
  void SetDownloadMode(TDownloadMode mode, const std::string& startCaption = "");
  void SetFileName(const std::string& name);
  // The line's rate and parity beside the port, for the operations with a
  // serial line.
  void ShowLineSettings();
  // A click on bDownload that came within the settle time of its caption
  // changing (TFMain::CaptionSettleMs): the user aimed at the caption before.
  bool ClickTooSoon();
  // Notes when bDownload, shown, changes what it says.
  void NoteDownloadCaption(bool visible);
  void ShowProgressBar(const TBarState& bar);
  void MemoClear();
  void MemoAppend(const std::vector<std::string>& lines);
  void MemoShowLines(std::shared_ptr<const std::vector<std::string>> lines);

  void OpenFile();
  // A file the user chose (Open's dialog, a recent file, a drop), loaded for
  // the current operation by Open's rule: "Could not open file" when it is
  // not there, the load report's questions, and during a transfer the
  // question before the run is ended (RunMayBeReplaced).
  void LoadChosenFile(const std::string& fileName);
  // During a transfer: "Abort download?"; true when no transfer runs or the
  // user agreed (the load then stops the run).
  bool RunMayBeReplaced();
  // cbRecent: the current operation's recent files.
  void ShowRecentFiles();
  void ShowChecksums();
  void SaveReceivedLines();
  // The dialogs start where the current operation's last file was
  // (TDialogFolders): each operation keeps its own folder.
  std::string DialogPurpose() const;
  // Reads a HEX file for the current operation, warns about what its load
  // report found and hands it to the controller; false when nothing was loaded.
  bool LoadHexFile(const std::string& fileName);
  bool LoadParameterFile(const std::string& fileName);
  // "The file holds no data for <operation>." in the form's error box.
  void RefuseFileWithoutData();
  // Parameter download: the row's mark at its end (column Mark), for a
  // value cut to the frame's width or read back other than the file's.
  void MarkParameterRow(int row);
  // A new run's results replace those of the run before.
  void ClearParameterResults();
  void TakeReceivedLines();
  void ApplyParameterResults();
  void ClearGridBody();

  TFMain& Main;
  TModel& Model;
  TController& Controller;
  std::unique_ptr<TGridCells> sgBinData;
  TOpenMode bOpenMode = TOpenMode::Open;
  TDownloadMode bDownloadMode = TDownloadMode::Start;
  TBackupStep Backup = TBackupStep::None;
  bool BackupStarted = false;
  uint32_t BackupRestarts = 0;
  std::string BackupName;
  std::shared_ptr<CmK7310Job> BackupJobPtr;
  std::string BackupCause;  // why the backup failed, for the question
  std::string bOpenCaption = "Open";
  std::string bDownloadCaption = "Download";
  std::string eFileName;
  std::string lLineText;
  // What bDownload said the last time it was shown ("" while hidden), and
  // when that changed.
  std::string ShownDownloadCaption;
  std::optional<TClock::Time> DownloadCaptionChanged;
  // Parameter download: the lines whose value the frame cuts (1-based), and
  // the line each grid row was made from.
  std::vector<int> CutLines;
  std::vector<int> RowLines;
  std::vector<std::string> RecentFiles;  // cbRecent's, in its order
  int ConnectionTypeIndex = 0;
  // As the toolkits make a bar: range 0 to 100, no value yet. A state the
  // bar already shows is not drawn again (the waits redraw it a few times a
  // second).
  TBarState pbProgress{false, 0, 100, -1, "", TBarLook::Running};
  // The memo's text: shared image lines, or lines of its own.
  std::shared_ptr<const std::vector<std::string>> MemoShared;
  std::vector<std::string> MemoOwn;
};

// The view's controls, their handlers bound to view (desk/Serswdlform.cpp).
TForm SerSwDlForm(TFrSerSwDl& view);
