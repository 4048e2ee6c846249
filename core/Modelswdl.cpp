/*
 * Holds the data for each operation: line settings, the firmware image with its checksums,
 * parameter or received text lines, and a parameter index that is built on demand. Readers and
 * writers that may run on different threads lock the shared Lock. File loading is split into a
 * Prepare step, done outside the lock, and a Commit step that swaps the result in under the lock.
 * SetRunStatus feeds every status report to the run outcome tracker. It creates a TRunMeter when a
 * run begins, updates it while the run is in progress, and calls OnRunStarted and OnRunEnded at
 * the transitions. Erased flash pages are tracked in a table of 256 entries, one per 2048-byte
 * page.
 */
#include "core/Modelswdl.h"

#include <chrono>

#include "core/Runparts.h"

#include "comm/K7310map.h"
#include "core/Parameterline.h"
#include "core/Textfile.h"

namespace {
// Image shapes of the two software-download operations.
struct ImageShape {
  int32_t Size;
  int32_t Base;
};
constexpr ImageShape K7310Image{K7310ImageSize, K7310FlashBase};
constexpr ImageShape Trx5170Image{0x20000, 0x000E0000};
}  // namespace

TModelSwDl::TModelSwDl() {
  for (const TOperation& op : Operations) {
    TOpState& s = OpStates[op.Id];
    // Operation 0 gets no line settings, so the getters below fall back to their defaults for it.
    if (op.Id != 0) s.Settings = std::make_unique<PortSettings>();
    if (op.Id == OpSwDlK7310) s.Image = std::make_shared<HexFile>(K7310Image.Size, K7310Image.Base);
    if (op.Id == OpSwDlTrx5170) s.Image = std::make_shared<HexFile>(Trx5170Image.Size, Trx5170Image.Base);
    // Only operations with id 3 and above get a text-line list; the others keep TextLines null.
    if (op.Id >= 3) s.TextLines = std::make_unique<std::vector<std::string>>();
  }
}

const TOpState* TModelSwDl::Current() const {
  const uint8_t id = CurrentOperation;
  // When CurrentOperation names no known operation the result is null, and every caller must check
  // for that.
  return FindOperation(id) ? &OpStates[id] : nullptr;
}

TOpState* TModelSwDl::Current() {
  const uint8_t id = CurrentOperation;
  return FindOperation(id) ? &OpStates[id] : nullptr;
}

int32_t TModelSwDl::GetBaudRate() const {
  const TOpState* s = Current();
  // Returns 1200 when there is no operation or it has no settings; GetParity returns 'N' in the
  // same case.
  return s && s->Settings ? s->Settings->BaudRate : 1200;
}

void TModelSwDl::SetBaudRate(int32_t baud) {
  TOpState* s = Current();
  if (s && s->Settings) s->Settings->BaudRate = baud;
}

char TModelSwDl::GetParity() const {
  const TOpState* s = Current();
  return s && s->Settings ? s->Settings->Parity : 'N';
}

void TModelSwDl::SetParity(char parity) {
  TOpState* s = Current();
  if (s && s->Settings) s->Settings->Parity = parity;
}

std::shared_ptr<HexFile> TModelSwDl::PrepareImage(const std::string& fileName) const {
  const ImageShape shape = IsTRX5170Download() ? Trx5170Image : K7310Image;
  // A fresh image is built off the lock, so a failed or slow load never touches the committed one.
  // For the TRX5170 the checksum stamp is written into the image after loading.
  auto image = std::make_shared<HexFile>(shape.Size, shape.Base);
  image->Load(fileName);
  if (IsTRX5170Download()) image->StampChecksum();
  return image;
}

void TModelSwDl::CommitImage(std::shared_ptr<const HexFile> image) {
  // Once, here: the view, the log's line and the run record show them.
  std::optional<TImageChecksum> sums;
  // The checksums are worked out before the lock is taken, which keeps the time spent under the
  // lock short.
  if (image && image->IsLoaded()) sums = ImageChecksum(*image);
  std::lock_guard<std::mutex> lock(Lock);
  TOpState* s = Current();
  // Operations that have no image slot, that is the ones other than the two software downloads,
  // ignore the commit.
  if (!s || !s->Image) return;
  s->Image = std::move(image);
  s->ImageSums = std::move(sums);
}

std::vector<std::string> TModelSwDl::PrepareParameterLines(const std::string& fileName) {
  return ReadTextLines(fileName);
}

void TModelSwDl::CommitParameterLines(const std::string& fileName, std::vector<std::string> lines) {
  if (OperationKind() != KindParameterDownload) return;
  auto list = std::make_unique<std::vector<std::string>>(std::move(lines));
  // The parameter index is built here, outside the lock, and committed together with the lines so
  // the two always match.
  auto parameters = std::make_unique<const TParameterIndex>(*list);
  std::lock_guard<std::mutex> lock(Lock);
  TOpState* s = Current();
  s->DataFileName = fileName;
  s->TextLines = std::move(list);
  s->Parameters = std::move(parameters);
}

void TModelSwDl::LoadFile(const std::string& fileName) {
  switch (OperationKind()) {
    case KindSoftwareDownload:
      // Other kinds, such as a parameter upload, load nothing from a file.
      CommitImage(PrepareImage(fileName));
      break;
    case KindParameterDownload:
      CommitParameterLines(fileName, PrepareParameterLines(fileName));
      break;
    default:
      break;
  }
}

std::string TModelSwDl::NoDataText() const {
  const TOperation* op = FindOperation(GetOperation());
  return std::string("The file holds no data for ") + (op ? op->Name : "") + ".";
}

bool HoldsDataFor(uint8_t operation, const HexFile& image) {
  switch (operation) {
    case OpSwDlK7310:
      for (const K7310Processor& p : K7310Processors)
        if (image.BlockLength(p.RangeStart, p.RangeSize) > 0) return true;
      return false;
    case OpSwDlTrx5170: {
      int32_t stamped = 0;
      for (int32_t i = 0; i < HexFile::ChecksumStampSize; ++i)
        if (image.ByteAt(HexFile::ChecksumStampIndex + i) >= 0) ++stamped;
      return image.FilledCount() > stamped;
    }
    default:
      return image.FilledCount() > 0;
  }
}

bool HoldsDataFor(uint8_t operation, const std::vector<std::string>& lines) {
  // For kinds other than parameter download, any line at all counts as data.
  if (OperationKindOf(operation) != KindParameterDownload) return !lines.empty();
  for (const TParameterLineUse& use : PlanParameterLines(lines))
    if (use.Use != TParameterLineUse::NotParameter) return true;
  return false;
}

std::vector<std::string> TModelSwDl::DataLines() const {
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  if (!s) return {};
  switch (OperationKind()) {
    case KindSoftwareDownload:
      // A copy is returned, so the caller can use it after the lock is released.
      return s->Image && s->Image->Lines() ? *s->Image->Lines() : std::vector<std::string>{};
    case KindParameterDownload:
    case KindParameterUpload:
      return s->TextLines ? *s->TextLines : std::vector<std::string>{};
    default:
      return {};
  }
}

bool TModelSwDl::HasDataLines() const {
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  if (!s) return false;
  switch (OperationKind()) {
    case KindSoftwareDownload:
      return s->Image && s->Image->Lines();
    case KindParameterDownload:
    case KindParameterUpload:
      // For an upload an empty list still counts as present; HasData below is false for an upload.
      return s->TextLines != nullptr;
    default:
      return false;
  }
}

bool TModelSwDl::HasData() const {
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  if (!s) return false;
  switch (OperationKind()) {
    case KindSoftwareDownload:
      return s->Image && s->Image->IsLoaded();
    case KindParameterDownload:
      return s->TextLines && !s->TextLines->empty();
    default:
      return false;
  }
}

std::string TModelSwDl::DisplayFileName() const {
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  if (!s) return {};
  switch (OperationKind()) {
    case KindSoftwareDownload:
      return s->Image ? s->Image->FileName() : std::string();
    case KindParameterDownload:
    case KindParameterUpload:
      return s->DataFileName;
    default:
      return {};
  }
}

void TModelSwDl::SetReceivedFileName(const std::string& fileName) {
  if (OperationKind() != KindParameterUpload) return;
  std::lock_guard<std::mutex> lock(Lock);
  Current()->DataFileName = fileName;
}

std::shared_ptr<const HexFile> TModelSwDl::CurrentImage() const {
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  return s ? s->Image : nullptr;
}

std::optional<TImageChecksum> TModelSwDl::CurrentImageChecksum() const {
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  return s ? s->ImageSums : std::nullopt;
}

int32_t TModelSwDl::BlockLength(int32_t address, int32_t length) const {
  const auto image = CurrentImage();
  return image ? image->BlockLength(address, length) : 0;
}

int32_t TModelSwDl::ByteAt(int32_t address) const {
  const auto image = CurrentImage();
  return image ? image->ByteAt(address) : 0;
}

namespace {
int PageIndex(int32_t address) {
  // Flash addresses above the base become offsets from it. Shifting right by 11 gives 2048-byte
  // pages, for example offset 0x1800 lands in page 3.
  if (address > K7310FlashBase) address -= K7310FlashBase;
  return address >> 11;
}
}  // namespace

void TModelSwDl::ClearErasedPages() {
  for (uint8_t& flag : ErasedPages) flag = 0;
}

bool TModelSwDl::IsPageErased(int32_t address) const {
  const int page = PageIndex(address);
  // Addresses outside the 256 pages are reported as not erased.
  return page >= 0 && page < 256 && ErasedPages[page] != 0;
}

void TModelSwDl::MarkPageErased(int32_t address) {
  const int page = PageIndex(address);
  if (page >= 0 && page < 256) ErasedPages[page] = 1;
}

void TModelSwDl::AddReceivedLine(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(Lock);
    TOpState* s = Current();
    if (!s || !s->TextLines) return;
    s->TextLines->push_back(text);
    // The parameter index no longer matches the grown list, so it is dropped; NextParameter
    // rebuilds it when next needed.
    s->Parameters.reset();
    // The same line is also queued for TakeReceivedLine, which hands lines out oldest first.
    s->ReceivedQueue.push_back(text);
  }
  // Set after the lock is released.
  ListChanged = true;
}

void TModelSwDl::ClearReceivedLines() {
  {
    std::lock_guard<std::mutex> lock(Lock);
    TOpState* s = Current();
    if (!s) return;
    if (s->TextLines) s->TextLines->clear();
    s->Parameters.reset();
    s->ReceivedQueue.clear();
  }
  ListChanged = true;
}

bool TModelSwDl::TakeReceivedLine(std::string& text) {
  std::lock_guard<std::mutex> lock(Lock);
  TOpState* s = Current();
  if (!s || s->ReceivedQueue.empty()) return false;
  text = std::move(s->ReceivedQueue.front());
  s->ReceivedQueue.pop_front();
  return true;
}

bool TModelSwDl::NextParameter(int32_t after, int32_t& number, std::string& value) const {
  if (OperationKind() != KindParameterDownload) return false;
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  if (!s->TextLines) return false;
  // The index is built lazily under the lock on first use after the lines change.
  if (!s->Parameters) s->Parameters = std::make_unique<const TParameterIndex>(*s->TextLines);
  return s->Parameters->Next(after, number, value);
}

int32_t TModelSwDl::SendableParameterCount() const {
  if (OperationKind() != KindParameterDownload) return 0;
  std::lock_guard<std::mutex> lock(Lock);
  const TOpState* s = Current();
  if (!s->TextLines) return 0;
  if (!s->Parameters) s->Parameters = std::make_unique<const TParameterIndex>(*s->TextLines);
  return s->Parameters->Count();
}

namespace {

// The 1-based numbers of the lines the parameter plan puts to the given use.
std::vector<int> LinesOfUse(const std::vector<std::string>& lines, TParameterLineUse::Kind use) {
  std::vector<int> result;
  const std::vector<TParameterLineUse> uses = PlanParameterLines(lines);
  for (size_t i = 0; i < uses.size(); ++i)
    if (uses[i].Use == use) result.push_back(static_cast<int>(i + 1));
  return result;
}

}  // namespace

std::vector<int> OversizedParameterLines(const std::vector<std::string>& lines) {
  return LinesOfUse(lines, TParameterLineUse::TooLarge);
}

std::vector<int> IgnoredParameterLines(const std::vector<std::string>& lines) {
  return LinesOfUse(lines, TParameterLineUse::NotParameter);
}

void TModelSwDl::AppendParNumber(const std::string& text) {
  std::lock_guard<std::mutex> lock(Lock);
  Results.ParNumbers.push_back(text);
}

void TModelSwDl::AppendPreviousValue(const std::string& text) {
  std::lock_guard<std::mutex> lock(Lock);
  Results.PreviousValues.push_back(text);
}

void TModelSwDl::AppendNewValue(const std::string& text) {
  std::lock_guard<std::mutex> lock(Lock);
  Results.NewValues.push_back(text);
}

TParameterResults TModelSwDl::TakeParameterResults() {
  std::lock_guard<std::mutex> lock(Lock);
  TParameterResults taken = std::move(Results);
  // Results is reset to empty after the move, so the next run starts with empty lists.
  Results = TParameterResults{};
  return taken;
}

size_t TModelSwDl::ParameterResultCount() const {
  std::lock_guard<std::mutex> lock(Lock);
  // Counts only the new values.
  return Results.NewValues.size();
}

void TModelSwDl::SetRunStatus(const CmRunStatus& status) {
  LastRunStatus = status;
  const TRunOutcome::Clock::time_point now = TRunOutcome::Clock::now();
  const bool wasRunning = Outcome.InRun();
  TRunEnd end;
  const bool ended = Outcome.Take(status, now, end);
  // The run has just started with this status. The meter is created before OnRunStarted is called,
  // so the callback already sees a meter for the run.
  if (!wasRunning && Outcome.InRun()) {
    Meter = MakeRunMeter();
    if (OnRunStarted) OnRunStarted();
  }
  if (Meter && Outcome.InRun())
    Meter->Update(status, std::chrono::duration<double>(now - Outcome.RunStarted()).count());
  if (!Outcome.InRun()) Meter.reset();
  // OnRunEnded comes last, after the meter has been dropped.
  if (ended && OnRunEnded) OnRunEnded(end);
}

void TModelSwDl::ChannelGone() {
  Meter.reset();
  TRunEnd end;
  // A run still in progress when the channel goes is ended, and its end is reported like any
  // other.
  if (Outcome.Abandon(TRunOutcome::Clock::now(), end) && OnRunEnded) OnRunEnded(end);
}

std::unique_ptr<TRunMeter> TModelSwDl::MakeRunMeter() const {
  // A looking run measures the parts its look declared, with no extra read-back pass.
  if (LookRun) return std::make_unique<TRunMeter>(LookParts, false);
  switch (OperationKind()) {
    case KindSoftwareDownload: {
      const std::shared_ptr<const HexFile> image = CurrentImage();
      if (!image) return nullptr;
      // The K7310 reads every part back, and once more as a whole.
      return std::make_unique<TRunMeter>(DownloadPartUnits(*image, IsK7310Download()), IsK7310Download());
    }
    case KindParameterDownload:
      // A single part, counted as the number of parameters that can be sent.
      return std::make_unique<TRunMeter>(std::vector<int64_t>{SendableParameterCount()}, false);
    default:
      // A reception has no end known beforehand.
      return nullptr;
  }
}
