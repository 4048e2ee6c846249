#include "cli/Commands.h"
#include "files/Version.h"

std::string VersionLine() {
  return std::string("qmss ") + QMSS_VERSION + " (" + QMSS_BUILD_COMMIT + ", " + QMSS_BUILD_DATE + ")";
}
