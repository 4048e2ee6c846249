// A command on several ports at the same time: each port is run by a worker
// process of its own (this program again, for that one port, with its own
// channel and its own log "LOG-<port>.TXT"), whose --json events this process
// reads to show one progress line per port. The table a worker prints (who
// answered, what differs) comes back on a pipe of its own and reaches stdout
// grouped under its port; at the end stderr gets a table of port, outcome,
// bytes, seconds and log. The workers are processes fed through pipes and
// stopped by signals: on Windows several ports are refused.
#pragma once

#include <cstdio>
#include <string>

#include "cli/Commandargs.h"
#include "cli/Deviceoptions.h"

// The exit code: 0 when every port succeeded, otherwise the highest code of
// any port.
int RunOnSeveralPorts(const TCommandArgs& args, const TDeviceOptions& options);

// In a worker (--worker): where its table goes, the pipe the process that
// started it reads; null when there is none.
FILE* WorkerTableStream();
