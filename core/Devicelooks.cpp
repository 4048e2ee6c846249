#include "core/Devicelooks.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "comm/Channelcodes.h"
#include "comm/Wiretime.h"
#include "core/Backupfile.h"
#include "core/Backupimage.h"
#include "core/Groupednumber.h"
#include "core/Modelswdl.h"
#include "core/Operations.h"
#include "core/Parameterline.h"
#include "core/Runparts.h"

namespace {
// Bytes both ways of one 256-byte read: command, address, length, their
// acknowledges and the data.
constexpr int64_t ReadOverheadBytes = 2 + 1 + 5 + 1 + 2 + 1;
constexpr int64_t RunSetupBytes = 200;  // connects, Go, the final reboot

std::string FileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
}  // namespace

TRunLook K7310Look(std::shared_ptr<CmK7310Job> job, const std::string& logOperation,
                   const std::string& recordOperation, int64_t dataBytes) {
  TRunLook look;
  look.LogOperation = logOperation;
  look.RecordOperation = recordOperation;
  look.Operation = OpSwDlK7310;
  look.Factory = [job](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmRead7310>(model, settings, job);
  };
  for (const K7310Processor& processor : K7310Processors) look.PartNames.push_back(processor.Name);
  look.K7310 = true;
  look.RunBytes = RunSetupBytes * K7310ProcessorCount + dataBytes + (dataBytes + 255) / 256 * ReadOverheadBytes;
  return look;
}

const char* const K7310HalfAnswer = "answered its connect but not Get, Get Version and Get ID";

int K7310Answered(const CmK7310Job& job) {
  int answered = 0;
  for (int p = 0; p < K7310ProcessorCount; ++p)
    if (job.Units[p].Wanted && job.Units[p].Answered) ++answered;
  return answered;
}

TLookFinding K7310IdentifyFinding(const CmK7310Job& job, const std::string& lineSettings) {
  // A device may lack processors: only the main one (or, without it in the
  // run, any one) must answer.
  TLookFinding finding;
  const int answered = K7310Answered(job);
  finding.Units = answered;
  const bool ok = job.Wanted[0] ? job.Units[0].Answered : answered > 0;
  if (!ok) {
    finding.End = TLookEnd::NoAnswer;
    finding.Cause = job.Wanted[0] ? "the main processor did not answer: " + SilenceText(job.Units[0], lineSettings)
                                  : "no processor answered";
  }
  return finding;
}

TRunLook K7310IdentifyLook(std::shared_ptr<CmK7310Job> job, const std::string& lineSettings) {
  job->Task = CmK7310Task::Identify;
  TRunLook look = K7310Look(job, "Identify - K7310", "identify k7310", 0);
  look.PartUnits.assign(K7310ProcessorCount, 0);
  look.UnitWord = "processors";
  look.Conclude = [job, lineSettings] { return K7310IdentifyFinding(*job, lineSettings); };
  return look;
}

std::vector<int64_t> K7310BackupParts(const bool (&wanted)[K7310ProcessorCount]) {
  std::vector<int64_t> ranges;
  for (int p = 0; p < K7310ProcessorCount; ++p) ranges.push_back(wanted[p] ? K7310Processors[p].RangeSize : 0);
  return ranges;
}

TLookFinding K7310ReadFinding(const CmK7310Job& job, const std::string& lineSettings) {
  TLookFinding finding;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const CmK7310Unit& unit = job.Units[p];
    if (!unit.Wanted) continue;
    const std::string name = K7310Processors[p].Name;
    if (unit.Protected) {
      finding.End = TLookEnd::Protected;
      finding.Cause = "the device refuses to be read (read protection): " + name + " refused Read Memory";
      return finding;
    }
    if (!unit.Complete) {
      // The device answered, but not this processor's boot loader, or not the same twice.
      finding.End = unit.Silence == CmSilence::RouteNotHeld || unit.Silence == CmSilence::LineNotReleased || unit.Unsettled ? TLookEnd::Failed : TLookEnd::NoAnswer;
      finding.Cause = name + ": " + SilenceText(unit, lineSettings) + "; nothing written";
      return finding;
    }
  }
  return finding;
}

std::string K7310BackupText(const CmK7310Job& job) {
  std::vector<uint8_t> parts[K7310ProcessorCount];
  for (int p = 0; p < K7310ProcessorCount; ++p)
    if (job.Units[p].Wanted) parts[p] = job.Units[p].Flash;
  return FileText(BackupHexLines(parts));
}

int64_t K7310FirmwareBytes(const CmK7310Job& job) {
  int64_t bytes = 0;
  for (const CmK7310Unit& unit : job.Units)
    if (unit.Wanted && unit.Complete) bytes += static_cast<int64_t>(UsedFlashLength(unit.Flash));
  return bytes;
}

TRunLook K7310BackupLook(std::shared_ptr<CmK7310Job> job, const std::string& file,
                         const std::string& lineSettings) {
  job->Task = CmK7310Task::Read;
  const std::vector<int64_t> ranges = K7310BackupParts(job->Wanted);
  int64_t total = 0;
  for (int64_t bytes : ranges) total += bytes;
  TRunLook look = K7310Look(job, "Read - K7310", "read k7310", total);
  look.File = file;
  look.PartUnits = ranges;
  look.Conclude = [job, file, lineSettings] {
    TLookFinding finding = K7310ReadFinding(*job, lineSettings);
    if (finding.End != TLookEnd::Done) return finding;
    const TBackupWritten written = WriteBackupFile(file, K7310BackupText(*job));
    finding.WrittenAt = written.Written ? file : written.KeptAt;
    if (!written.Written) {
      // The device was read: the data is kept where it could be, and said.
      finding.End = TLookEnd::Failed;
      finding.Cause = written.Message;
    }
    return finding;
  };
  // Every block read and agreed, and then the device was not started again:
  // the backup is right and is written; the device may be left in its boot
  // loader.
  look.Salvage = [job, file](TLookFinding& finding) {
    if (!K7310EveryBlockAgreed(*job)) return false;
    const std::string why = finding.Cause;
    const TBackupWritten written = WriteBackupFile(file, K7310BackupText(*job));
    finding.End = TLookEnd::Failed;
    finding.WrittenAt = written.Written ? file : written.KeptAt;
    finding.Cause = "every block was read and agreed, but the device was not restarted" +
                    (why.empty() ? std::string() : " (" + why + ")") +
                    (written.Written ? "; the backup " + file + " is complete" : "; " + written.Message) +
                    "; switch the scale off and on before it is used";
    return true;
  };
  return look;
}

bool K7310EveryBlockAgreed(const CmK7310Job& job) {
  bool any = false;
  for (const CmK7310Unit& unit : job.Units) {
    if (!unit.Wanted) continue;
    if (!unit.Complete || unit.Protected) return false;
    any = true;
  }
  return any;
}

void K7310ProcessorsWritten(const HexFile& image, bool (&wanted)[K7310ProcessorCount]) {
  for (int p = 0; p < K7310ProcessorCount; ++p) wanted[p] = ProcessorUsedLength(image, p) > 0;
}

double K7310BackupEstimateSeconds(const HexFile& image, int32_t baudRate, char parity) {
  bool wanted[K7310ProcessorCount];
  K7310ProcessorsWritten(image, wanted);
  int64_t data = 0;
  for (int64_t bytes : K7310BackupParts(wanted)) data += bytes;
  if (data == 0 || baudRate <= 0) return 0;
  const int64_t bytes = K7310Look(std::make_shared<CmK7310Job>(), "", "", 2 * data).RunBytes;
  return static_cast<double>(WireTime(static_cast<size_t>(bytes), baudRate, parity).count()) / 1e6;
}

std::vector<int64_t> K7310ComparedParts(const HexFile& image, const bool (&wanted)[K7310ProcessorCount]) {
  std::vector<int64_t> compared;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const int32_t used = ProcessorUsedLength(image, p);
    compared.push_back(wanted[p] && used > 0 ? used : 0);
  }
  return compared;
}

TRunLook K7310VerifyLook(std::shared_ptr<CmK7310Job> job, std::shared_ptr<const HexFile> image,
                         const std::string& file, const std::string& lineSettings) {
  job->Task = CmK7310Task::Verify;
  job->File = image;
  const std::vector<int64_t> compared = K7310ComparedParts(*image, job->Wanted);
  int64_t total = 0;
  for (int64_t bytes : compared) total += bytes;
  TRunLook look = K7310Look(job, "Verify - K7310", "verify k7310", total);
  look.File = file;
  look.PartUnits = compared;
  look.Success = TRunVerdict::Equal;
  look.Conclude = [job, lineSettings] { return K7310VerifyFinding(*job, lineSettings); };
  return look;
}

namespace {
// The order of the findings, the worst last.
int Severity(TLookEnd end) {
  switch (end) {
    case TLookEnd::Done: return 0;
    case TLookEnd::Failed: return 1;
    case TLookEnd::NoAnswer: return 2;
    case TLookEnd::Differs: return 3;
    case TLookEnd::Protected: return 4;
  }
  return 0;
}
}  // namespace

TLookFinding K7310VerifyFinding(const CmK7310Job& job, const std::string& lineSettings) {
  TLookFinding worst;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const CmK7310Unit& unit = job.Units[p];
    if (!unit.Wanted) continue;
    TLookFinding finding;
    if (unit.Protected) {
      finding.End = TLookEnd::Protected;
      finding.Cause = "the device refuses to be read (read protection)";
    } else if (!unit.Complete) {
      finding.End = unit.Silence == CmSilence::RouteNotHeld || unit.Silence == CmSilence::LineNotReleased || unit.Unsettled ? TLookEnd::Failed : TLookEnd::NoAnswer;
      finding.Cause = std::string(K7310Processors[p].Name) + ": " + SilenceText(unit, lineSettings);
    } else if (unit.Differences > 0) {
      finding.End = TLookEnd::Differs;
      finding.Cause = "the device differs from the file";
    }
    if (Severity(finding.End) > Severity(worst.End)) worst = finding;
  }
  return worst;
}

std::string K7310VerifyText(const CmK7310Unit& unit, int p, const std::string& lineSettings) {
  if (unit.Protected) return "refuses to be read (read protection)";
  if (!unit.Complete) return SilenceText(unit, lineSettings);
  if (unit.Differences == 0) return "equal";
  return "differs at " + HexNumber(K7310Processors[p].RangeStart + unit.FirstDifference, 8) + " (device address " +
         HexNumber(K7310FlashBase + unit.FirstDifference, 8) + "), " + GroupedNumber(unit.Differences) +
         (unit.Differences == 1 ? " byte differs" : " bytes differ");
}

TRunLook Trx5170IdentifyLook(std::shared_ptr<CmTrx5170Identity> identity) {
  TRunLook look;
  look.LogOperation = "Identify - TRX5170L";
  look.RecordOperation = "identify trx5170l";
  look.Operation = OpSwDlTrx5170;
  look.Factory = [identity](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmIdent5170>(model, settings, identity);
  };
  look.PartUnits = {1};
  look.UnitWord = "answers";
  look.RunBytes = 64;
  look.Conclude = [] {
    TLookFinding finding;
    finding.Units = 1;
    return finding;
  };
  return look;
}

std::string PrintableOrHex(const std::vector<uint8_t>& bytes) {
  const bool printable = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
  std::string text;
  for (uint8_t b : bytes) {
    if (printable) {
      text += static_cast<char>(b);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
      text += hex;
    }
  }
  return text;
}

std::vector<TDiffItem> ParameterDiffSequence(const std::string& fileName) {
  TModelSwDl reader;
  reader.SetOperation(OpParDl);
  reader.LoadFile(fileName);
  std::map<int32_t, std::string> descriptions;
  for (const std::string& line : reader.DataLines()) {
    int32_t number = 0;
    std::string value, description;
    if (ParseParameterLine(line, number, value, description)) descriptions.emplace(number, description);
  }
  std::vector<TDiffItem> items;
  int32_t after = -1, number = 0;
  std::string value;
  while (reader.NextParameter(after, number, value)) {
    items.push_back({number, descriptions[number], value});
    after = number;
  }
  return items;
}

TRunLook ParamsDiffLook(std::shared_ptr<std::vector<CmDeviceValue>> values, std::vector<TDiffItem> sequence,
                        const std::string& file) {
  auto numbers = std::make_shared<std::vector<int32_t>>();
  for (const TDiffItem& item : sequence) numbers->push_back(item.Number);
  TRunLook look;
  look.LogOperation = "Parameters compared with the device";
  look.RecordOperation = "params diff";
  look.File = file;
  look.Operation = OpParDl;
  look.Factory = [values, numbers](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmParDiff>(model, settings, values, numbers);
  };
  look.PartUnits = {static_cast<int64_t>(sequence.size())};
  look.UnitWord = "parameters";
  look.Success = TRunVerdict::Equal;
  // Each read: a request of 7 bytes and an answer of 14.
  look.RunBytes = static_cast<int64_t>(sequence.size()) * 21;
  look.Conclude = [values, sequence = std::move(sequence)] {
    TLookFinding finding;
    finding.Units = static_cast<int64_t>(values->size());
    if (DifferingParameters(sequence, *values) > 0) {
      finding.End = TLookEnd::Differs;
      finding.Cause = "the device differs from the file";
    }
    return finding;
  };
  return look;
}

size_t DifferingParameters(const std::vector<TDiffItem>& sequence, const std::vector<CmDeviceValue>& values) {
  size_t differing = 0;
  for (size_t i = 0; i < sequence.size() && i < values.size(); ++i)
    if (values[i].Value != sequence[i].FileValue) ++differing;
  return differing;
}

std::string SilenceText(const CmK7310Unit& unit, const std::string& lineSettings) {
  if (unit.Skipped) return "not reached: the main processor did not answer";
  if (unit.Silence == CmSilence::RouteNotHeld) return "not reached: the route did not hold, the main processor answered";
  if (unit.Silence == CmSilence::LineNotReleased)
    return "not reached: a processor behind it kept the line; switch the scale off and on";
  if (unit.Unsettled)
    return "reads at device address " + HexNumber(K7310FlashBase + unit.UnsettledOffset, 8) + " did not agree " +
           std::to_string(CmRead7310::ReadsToAgree) + " times: check the line";
  if (unit.Silence == CmSilence::WrongLine)
    return "answers at the wrong rate or parity: check " + lineSettings + " against the boot loader's";
  return "no answer";
}

std::string HexNumber(int64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<long long>(value));
  return text;
}
