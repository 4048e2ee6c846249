// The runs that look at a device without changing it, as qmss and the
// desktop app both run them (core/Runlook.h): identify (the K7310's boot
// loaders, the TRX5170L's revision), back up (the K7310's flash read into a
// total HEX file, each block read until two reads agree), verify (the
// blocks a file holds data in, compared with it) and compare parameters (the
// device's values beside a parameter file's). What each found, and the words
// for it, are said here once; the hosts only show them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/Commident5170.h"
#include "comm/Commpardiff.h"
#include "comm/Commread7310.h"
#include "comm/K7310map.h"
#include "core/Runlook.h"

class HexFile;

// Where a processor that answers at the wrong rate or parity sends the
// technician: qmss's options, or the desktop's Settings (DeskLineSettings).
inline const std::string CliLineSettings = "--baud and --parity";
inline const std::string DeskLineSettings = "the rate and parity in Settings";

// The fields of a K7310 run of the read channel on job: its names, the
// channel, the processors' names, the bytes of a read of dataBytes.
TRunLook K7310Look(std::shared_ptr<CmK7310Job> job, const std::string& logOperation,
                   const std::string& recordOperation, int64_t dataBytes);

// Identify: every processor wanted asked who it is. Done when the main
// processor (or, without it in the run, any one) answered.
TRunLook K7310IdentifyLook(std::shared_ptr<CmK7310Job> job, const std::string& lineSettings = CliLineSettings);
TLookFinding K7310IdentifyFinding(const CmK7310Job& job, const std::string& lineSettings = CliLineSettings);
// The words of a processor that answered its connect but not the questions.
extern const char* const K7310HalfAnswer;
// How many processors answered.
int K7310Answered(const CmK7310Job& job);

// The bytes of each processor's range a backup reads (0 for one not wanted).
std::vector<int64_t> K7310BackupParts(const bool (&wanted)[K7310ProcessorCount]);
// Back up: every processor wanted read whole into file (a total HEX file).
// The file is written only when every one was read.
TRunLook K7310BackupLook(std::shared_ptr<CmK7310Job> job, const std::string& file, const std::string& lineSettings = CliLineSettings);
// Whether every processor wanted (one at least) was read and agreed, none
// refusing.
bool K7310EveryBlockAgreed(const CmK7310Job& job);
// Whether every processor wanted was read; without a file written.
TLookFinding K7310ReadFinding(const CmK7310Job& job, const std::string& lineSettings = CliLineSettings);
// The total HEX file's text of what the run read.
std::string K7310BackupText(const CmK7310Job& job);
// The bytes of firmware read: each part up to its erased space.
int64_t K7310FirmwareBytes(const CmK7310Job& job);

// Backup before a download of image: the processors the image writes into,
// and how long reading them takes at least at the line's settings (each
// block read twice, as two reads must agree).
void K7310ProcessorsWritten(const HexFile& image, bool (&wanted)[K7310ProcessorCount]);
double K7310BackupEstimateSeconds(const HexFile& image, int32_t baudRate, char parity);

// The bytes of each processor that a verify of image compares (those
// wanted that the image holds data for).
std::vector<int64_t> K7310ComparedParts(const HexFile& image, const bool (&wanted)[K7310ProcessorCount]);
// Verify: the blocks image holds data in, compared with it.
TRunLook K7310VerifyLook(std::shared_ptr<CmK7310Job> job, std::shared_ptr<const HexFile> image,
                         const std::string& file, const std::string& lineSettings = CliLineSettings);
// The worst of the processors: read protection, no answer, a difference.
TLookFinding K7310VerifyFinding(const CmK7310Job& job, const std::string& lineSettings = CliLineSettings);
// A processor's verdict: "equal", "differs at 0x08080100 (device address
// 0x08000100), 3 bytes differ", or why it gave none.
std::string K7310VerifyText(const CmK7310Unit& unit, int processor, const std::string& lineSettings = CliLineSettings);

// Identify a TRX5170L: its connect and boot-loader revision.
TRunLook Trx5170IdentifyLook(std::shared_ptr<CmTrx5170Identity> identity);
// The revision as text where it is printable, else its bytes in hex.
std::string PrintableOrHex(const std::vector<uint8_t>& bytes);

// A parameter of a parameter file, in the order the parameter download
// sends them, with the description of its line.
struct TDiffItem {
  int32_t Number = 0;
  std::string Description;
  std::string FileValue;
};
// The file's parameters the download would send; TextFileError when it
// cannot be read.
std::vector<TDiffItem> ParameterDiffSequence(const std::string& fileName);
// Compare: each parameter of sequence read from the device into values.
TRunLook ParamsDiffLook(std::shared_ptr<std::vector<CmDeviceValue>> values, std::vector<TDiffItem> sequence,
                        const std::string& file);
size_t DifferingParameters(const std::vector<TDiffItem>& sequence, const std::vector<CmDeviceValue>& values);

// Why a processor gave no result: "no answer", "not reached: ...", "answers
// at the wrong rate or parity: check <lineSettings> against the boot
// loader's".
std::string SilenceText(const CmK7310Unit& unit, const std::string& lineSettings = CliLineSettings);
// "0x0414", "0x08080101".
std::string HexNumber(int64_t value, int digits);
