#include "desk/Abouttext.h"

#include "comm/Portmap.h"
#include "desk/Mainform.h"
#include "files/Version.h"

std::string AboutText(const TFMain& main, const std::string& toolkit) {
  std::string text;
  auto line = [&text](const std::string& s) { text += s + "\n"; };
  line(TFMain::ApplicationTitle);
  line(std::string("Version ") + QMSS_VERSION);
  line(std::string("Build: commit ") + QMSS_BUILD_COMMIT + ", " + QMSS_BUILD_DATE);
  line(toolkit);
  line("");
  const std::string iniProblem = main.IniProblem();
  line("INI file: " + main.IniFileName() + (iniProblem.empty() ? "" : " (not written at exit: " + iniProblem + ")"));
  line("Log file: " + main.LogFileName() +
       (main.LogIsOpen() ? "" : " (not open: " + main.LogProblem() + "; this run writes no log)"));
  line("");
  line("COM ports:");
  for (const std::string& range : ComTableLines()) line("  " + range);
  const auto& overrides = ComOverrides();
  if (overrides.empty()) {
    line("  no overrides in [PORTS]");
  } else {
    line("  overrides in [PORTS]:");
    for (const auto& [number, path] : overrides) line("  " + ComName(number) + ": " + path);
  }
  return text;
}
