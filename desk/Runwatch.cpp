#include "desk/Runwatch.h"

#include <filesystem>
#include <system_error>

#include "core/Controller.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "core/Runlimits.h"
#include "core/Runlook.h"
#include "core/Runoutcome.h"
#include "core/Runrecord.h"
#include "core/Runverdict.h"
#include "core/Sha256.h"
#include "core/Useraction.h"

TRunWatch::TRunWatch(THostLoop& loop, TModel& model, TController& controller, std::function<void()> changed)
    : Model(model),
      Controller(controller),
      Changed(std::move(changed)),
      Watch(
          loop, [&model] { return model.DeviceBytes(); }, [&model] { return model.SwDl.RunStatus(); }) {
  Watch.OnLimit = [this](TRunLimit limit) { LimitReached(limit); };
  Watch.OnTick = [this](bool) {
    if (Changed) Changed();
  };
}

void TRunWatch::RunStarted() {
  const TModelSwDl& swdl = Model.SwDl;
  StartTime = RecordTimeNow();
  if (const TRunLook* look = Model.CurrentLook()) {
    // A run that only looks: the line of its device's operation, the limits
    // of the bytes it moves.
    Operation = look->Operation;
    const PortSettings* line = Model.SwDl.OpState(Operation).Settings.get();
    const int32_t baud = line ? line->BaudRate : swdl.GetBaudRate();
    const char parity = line ? line->Parity : swdl.GetParity();
    LateSeconds = LateAfterSeconds(AnswerWaitSeconds(look->K7310, baud, parity));
    Watch.Begin(LookLimits(*look, baud, parity, ConnectSeconds));
    return;
  }
  Operation = swdl.GetOperation();
  const std::shared_ptr<const HexFile> image =
      swdl.OperationKind() == KindSoftwareDownload ? swdl.CurrentImage() : nullptr;
  const int32_t baud = swdl.GetBaudRate();
  const char parity = swdl.GetParity();
  LateSeconds = LateAfterSeconds(AnswerWaitSeconds(swdl.IsK7310Download(), baud, parity));
  Watch.Begin(RunLimitsFor(Operation, image.get(), baud, parity, ConnectSeconds));
}

void TRunWatch::RunEnded(const TRunEnd& end) {
  Watch.End();
  WriteRecord(end);
}

TRunWait TRunWatch::Wait() const {
  TRunWait wait;
  if (!Watch.InRun()) return wait;
  wait.Seconds = Watch.Seconds();
  wait.Answered = Watch.DeviceAnswered();
  wait.Silent = Watch.SecondsSilent();
  // Only a run that is held to limits waits for answers (not a reception).
  wait.Late = Watch.Limits().StallSeconds > 0 && wait.Silent >= LateSeconds;
  return wait;
}

void TRunWatch::LimitReached(TRunLimit limit) {
  const TRunLimits& limits = Watch.Limits();
  std::string cause;
  switch (limit) {
    case TRunLimit::Connect:
      cause = NoAnswerCause(Operation, limits.ConnectSeconds);
      break;
    case TRunLimit::Stall:
      cause = StallCause(Operation, Watch.LastHeard());
      break;
    case TRunLimit::RunTime:
      cause = RunTimeCause(limits.RunSeconds);
      break;
  }
  // The run ends as failed with the cause; the channel is stopped as Abort
  // stops it, and the view is ready for the next run.
  Model.SwDl.GiveUpRun(cause);
  UASwDlAbort abort;
  Controller.Execute(abort);
}

void TRunWatch::WriteRecord(const TRunEnd& end) {
  const TRunLabel& label = Model.CurrentRunLabel();
  TRunRecord record;
  record.Time = StartTime.empty() ? RecordTimeNow() : StartTime;
  record.Station = StationName();
  record.Port = label.Port;
  const std::string& look = Model.CurrentLookRecord();
  record.Operation = look.empty() ? RecordOperationOf(label.OperationId) : look;
  const bool completed = end.Outcome == CmPhase::Done;
  record.Outcome = VerdictWord(end.Verdict ? *end.Verdict : VerdictOf(end.Outcome, label.Verifies));
  record.Bytes = end.Units;
  record.Seconds = end.Seconds;
  record.File = label.File;
  const uint8_t kind = look.empty() ? OperationKindOf(label.OperationId) : static_cast<uint8_t>(KindNone);
  // A run that only looked counts its bytes as qmss does: read or compared;
  // the parameter file's size once compared; none for an identify.
  if (!look.empty() && std::string(label.Units) != "bytes") {
    std::error_code error;
    const auto size = label.File.empty() || !completed ? 0 : std::filesystem::file_size(label.File, error);
    record.Bytes = std::string(label.Units) == "parameters" && !error ? static_cast<int64_t>(size) : 0;
  }
  if (kind == KindParameterUpload) {
    // A reception's file is the one the view stored its lines in.
    record.File = completed ? "CPSTORE.TXT" : "";
  }
  if (kind == KindParameterDownload || kind == KindParameterUpload) {
    // As qmss records them: the size of the file sent or stored, once the
    // run has completed.
    std::error_code error;
    const auto size = record.File.empty() ? 0 : std::filesystem::file_size(record.File, error);
    record.Bytes = completed && !error ? static_cast<int64_t>(size) : 0;
  }
  if (!record.File.empty()) FileSha256(record.File, record.Sha256);
  if (label.ImageSums) record.ImageSha256 = label.ImageSums->Sha256;
  record.Backup = label.Backup;
  if (end.Outcome == CmPhase::Failed) record.Cause = end.Failure.empty() ? "the port failed" : end.Failure;
  if (end.Verdict) record.Cause = end.Cause;
  if (end.Outcome == CmPhase::Stopped) record.Cause = "stopped";
  StartTime.clear();
  // A working folder that cannot be written has no log either; the run
  // itself is not the worse for it.
  std::string problem;
  ::AppendRecord(DesktopRecordFile, record, problem);
}
