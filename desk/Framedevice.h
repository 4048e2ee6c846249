// The device check: who is on the line (Identify), the K7310's flash into a
// total HEX file (Back up), the flash against a file (Verify), the device's
// parameters against a parameter file (Compare). Each runs the library's
// looking channel (core/Devicelooks.h) through the model: the view takes the
// port from the download channel for its run and hands it back through the
// model's restart once the run has ended, so that the download view works
// again at once; the operation and the connection stay as they are. The run
// watch holds each run to the desktop's limits and writes its record, the
// model its line in the log. Nothing is ever erased or written on the
// device. Reached with View, Device check; its Close button returns to the
// download view. Its controls are those of its form (desk/Devicecheckform.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Devicelooks.h"
#include "desk/Form.h"
#include "desk/Framebase.h"
#include "desk/Gridcells.h"

class TController;
class TFMain;
class TModel;

class TFrDevice : public TFrBase {
 public:
  enum class TCheck { None, Identify, BackUp, Verify, Compare };

  TFrDevice(TFMain& main, TModel& model, TController& controller);
  ~TFrDevice() override;

  void Update() override;
  void StateChanged() override { ShowButtons(); }
  void TransferChanged() override { ShowButtons(); }
  void ProgressChanged() override { UpdateProgress(); }
  void RunEnded() override;
  // The restart that was to build the check's channel threw: the check is
  // not run, and the port goes back to the download channel.
  void RestartFailed(const std::string& error) override;

  // Widget side events.
  void bIdentifyClick();
  void bBackUpClick();
  void bVerifyClick();
  void bCompareClick();
  void bStopClick();
  void bCloseClick();

  // The check under way (from its click until its run has ended); None
  // between checks.
  TCheck Running() const { return Check; }
  // The check whose results show.
  TCheck Shown() const { return LastCheck; }
  // What it found: the model's conclusion of its run.
  const TLookFinding& Finding() const;
  const TGridCells& Results() const { return *sgResults; }
  const std::string& ResultText() const { return lResultText; }
  // The file the check read or wrote.
  const std::string& File() const { return CheckFile; }
  // The device the checks go to: the TRX5170L when its download is the
  // operation, else the K7310.
  bool Trx5170() const;
  // The processors Back up reads: every one. A test of the whole flow may
  // read fewer (a processor's whole flash takes its time even on a fast line).
  bool BackupWanted[K7310ProcessorCount] = {true, true, true, true};
  // What the check's channel fills in (the tests' stand-ins fill them).
  CmK7310Job* K7310Job() const { return Job.get(); }
  CmTrx5170Identity* TrxIdentity() const { return Identity.get(); }
  std::vector<CmDeviceValue>* DeviceValues() const { return Values.get(); }

 private:
  void Begin(TCheck check, std::shared_ptr<const TRunLook> look, const std::string& file);
  // Once the model has built the check's channel: its run starts.
  void StartWhenReady();
  // The port goes back to the operation's channel.
  void HandBack();
  void ShowButtons();
  void ShowLines();
  void ShowResults();
  void ShowIdentify();
  void ShowBackUp();
  void ShowVerify();
  void ShowCompare();
  void SetResult(const std::string& text);
  void UpdateProgress();
  void ShowBar(const TBarState& bar);
  // The open dialog for Verify and Compare, proposing the file loaded last
  // for operation; false when cancelled.
  bool ChooseFile(uint8_t operation, const std::string& purpose, const char* filter, std::string& file);
  static void StateTextChanged(void* self);

  TFMain& Main;
  TModel& Model;
  TController& Controller;
  std::unique_ptr<TGridCells> sgResults;
  TCheck Check = TCheck::None;
  TCheck LastCheck = TCheck::None;
  bool Started = false;
  uint32_t RestartsBefore = 0;
  // What the checks read; the worker writes them during a run.
  std::shared_ptr<CmK7310Job> Job;
  std::shared_ptr<CmTrx5170Identity> Identity;
  std::shared_ptr<std::vector<CmDeviceValue>> Values;
  std::vector<TDiffItem> Sequence;
  std::vector<int64_t> Parts;  // the units of each part of the check's run
  std::string CheckFile;
  std::string lResultText;
  TBarState pbProgress;
};

// The device check's controls, their handlers bound to view
// (desk/Devicecheckform.cpp).
TForm DeviceCheckForm(TFrDevice& view);
