// The framed operations the tests select, by their number in the model's
// operation table, and the texts of theirs the tests look for.
#pragma once

#include <cstdint>

inline constexpr int Trx5170Download = 2;    // "Software Download - TRX5170L"
inline constexpr int ParameterDownload = 3;  // "Parameters from PC to device"

inline constexpr const char* TrxReady = "Ready for download";
inline constexpr const char* TrxDone = "Download done. Ready for new download";
inline constexpr const char* ParDlReady = "Ready for transfer to device";
// The head of the table the parameter download logs.
inline constexpr const char* ParDlHeader = "\nNo.  Previous    File        New\r\n";

// The TRX5170L's flash: the cells an image fills and a block may be written to.
inline constexpr uint32_t TrxFlashStart = 0xE0000;
inline constexpr uint32_t TrxFlashEnd = 0x100000;
