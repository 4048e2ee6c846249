// Why a port did not open, and the line that tells the technician what to do
// about it. The first line of the error stays "Communication: Invalid Handle";
// this is the second.
#pragma once

#include <string>

enum class PortOpenFault {
  None,
  NoDevice,      // the device file does not exist (adapter unplugged, wrong number)
  NoPermission,  // the user may not open it
  HeldByOther,   // another program has it open or locked
  NotSerial,     // it opens, but is no terminal device
  Failed,        // any other refusal of the system
};

struct PortOpenFailure {
  PortOpenFault Fault = PortOpenFault::None;
  int HolderPid = 0;          // HeldByOther: the process that has the port, 0 when not known
  std::string HolderCommand;  // its command name
  int Error = 0;              // the system's error code of the call that failed (errno, GetLastError)
};

// Where the technician finds the ports that exist, for a port that does not:
// the command line's own command, unless the host names another place.
inline constexpr const char* CommandLinePortList = "`qmss ports` lists the ports that exist.";

// The cause and what to do, for the port portName (COMn, or the device path
// itself when it was given by hand) at devicePath. portList ends the text for
// a port that does not exist.
std::string PortOpenCause(const std::string& portName, const std::string& devicePath,
                          const PortOpenFailure& failure, const std::string& portList = CommandLinePortList);
