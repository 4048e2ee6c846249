// qmss: the command line, on the library cli/ builds (its table of
// subcommands is cli/Commandtable.cpp).
#include <string>
#include <vector>

#include "cli/Commandtable.h"

int main(int argc, char** argv) { return RunQmss(std::vector<std::string>(argv + 1, argv + argc)); }
