// The subcommands of the qmss command line, each in files of its own and a
// row of the table in Commandtable.cpp. Each takes its words as the table
// parsed them and returns the process's exit code.
#pragma once

#include <string>

#include "cli/Commandargs.h"
#include "cli/Exitcodes.h"

// "qmss VERSION (COMMIT, DATE)", the line --version prints.
std::string VersionLine();

// qmss sim KIND [options]: a simulated device on a pseudo-terminal (its own
// parser, args.Words).
int RunSimCommand(const TCommandArgs& args);
// qmss ports: the COM names that map to a device, and whether each opens.
int RunPortsCommand(const TCommandArgs& args);
// qmss info FILE: what a HEX file holds once read into an image.
int RunInfoCommand(const TCommandArgs& args);
// qmss combine MAIN DISPLAY LCCOMM ETHERNET -o TOTAL: the total HEX file.
int RunCombineCommand(const TCommandArgs& args);
// qmss download k7310|trx5170l FILE --port PORT: a firmware download.
int RunDownloadCommand(const TCommandArgs& args);
// qmss params send FILE --port PORT: the parameters written and read back.
int RunParamsSendCommand(const TCommandArgs& args);
// qmss params diff FILE --port PORT: the device's parameters compared with a file.
int RunParamsDiffCommand(const TCommandArgs& args);
// qmss params receive --port PORT: the lines the device sends, stored.
int RunParamsReceiveCommand(const TCommandArgs& args);
// qmss identify k7310|trx5170l --port PORT: who answers on the line.
int RunIdentifyCommand(const TCommandArgs& args);
// qmss read k7310 --port PORT -o FILE.hex: the device's flash into a total HEX file.
int RunReadCommand(const TCommandArgs& args);
// qmss verify k7310 FILE --port PORT: the device's flash compared with a file.
int RunVerifyCommand(const TCommandArgs& args);
// qmss runs FILE.jsonl [-n N]: the last runs of a run record.
int RunRunsCommand(const TCommandArgs& args);
// qmss sample DIR: a small deterministic firmware set and parameter file.
int RunSampleCommand(const TCommandArgs& args);
