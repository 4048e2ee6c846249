// What identify, read and verify share: a K7310 run of the read channel
// (comm/Commread7310.h) that looks at a device without changing it, the
// processors a run goes to, and the words for one that did not answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/Commandargs.h"
#include "cli/Devicerun.h"
#include "comm/Commread7310.h"
#include "comm/K7310map.h"
#include "core/Devicelooks.h"

// The last word of a run that read what it was to read but did not start
// the device again (its final reboot went unanswered).
extern const char* const NotRestartedAdvice;

// Whether the run left the device running: it ran to its end (the final
// reboot answered), and no processor stays in its boot loader for read
// protection.
bool DeviceRestarted(const TDeviceRun& run, const CmK7310Job& job);

// --processors' words: main, display, lccomm, ethernet.
extern const char* const ProcessorWords[K7310ProcessorCount];

// --processors into wanted (every processor when it is not given); false
// with a message for an unknown or no processor.
bool ParseProcessors(const TCliArgs& parsed, bool (&wanted)[K7310ProcessorCount], std::string& error);

// The device kind, the first word: -1 when it is one of the kinds allowed
// (k7310, and trx5170l where trxAllowed), else the command has been refused.
// words: how many positional words the command takes; missing: the message
// when they are not given.
int CheckDeviceKind(const TCommandArgs& args, size_t words, const std::string& missing, bool trxAllowed);

// The command's fields from a run that only looks (core/Devicelooks.h): its
// names, file, channel, parts, units, verdict words and limits.
void LookCommand(TDeviceCommand& command, const TRunLook& look);
// The exit code of what such a run found.
int ExitOf(TLookEnd end);
