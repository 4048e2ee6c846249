// qmss combine MAIN DISPLAY LCCOMM ETHERNET -o TOTAL: the total HEX file of
// the four part images, as the total hex file tool builds and saves it.
#include <cstdio>

#include "cli/Cliargs.h"
#include "cli/Commands.h"
#include "cli/Imageshapes.h"
#include "core/Modeltotalhex.h"
#include "core/Textfile.h"

int RunCombineCommand(const TCommandArgs& args) {
  const TCliArgs& parsed = args.Parsed;
  const std::string out = parsed.Value("--out");
  if (parsed.Positional().size() != 4 || out.empty())
    return args.Refuse(ExitUsage, "give four part files and -o TOTAL", true);

  TModelTotalHex total;
  bool recordProblems = false;
  for (int n = 1; n <= 4; ++n) {
    const std::string& fileName = parsed.Positional()[static_cast<size_t>(n - 1)];
    try {
      total.SetPart(n, TModelTotalHex::PreparePart(n, fileName));
    } catch (const HexFileError& e) {
      std::fprintf(stderr, "qmss combine: %s\n", e.what());
      return ExitUsage;
    }
    const HexLoadReport& report = total.Image(n).Report();
    std::fputs(LoadReportLines(report, std::string("qmss combine: ") + TModelTotalHex::PartName(n) +
                                           " file " + fileName + ": ")
                   .c_str(),
               stderr);
    recordProblems = recordProblems || report.HasRecordProblems();
  }
  if (recordProblems && !parsed.Has("--force")) {
    std::fprintf(stderr, "qmss combine: not combined; check the files, or give --force to combine them as read\n");
    return ExitLoadReport;
  }
  if (!total.Combine()) {
    std::fprintf(stderr, "qmss combine: %s\n",
                 total.Problem().empty() ? "combine refused" : total.Problem().c_str());
    return ExitUsage;
  }
  try {
    total.Save(out);
  } catch (const TextFileError& e) {
    // A file that cannot be written is unusable output, as an unreadable
    // input is.
    std::fprintf(stderr, "qmss combine: %s\n", e.what());
    return ExitUsage;
  }
  const HexFile& image = total.Image(5);
  std::printf("%s: %zu lines, used length %d\n", out.c_str(), image.Lines() ? image.Lines()->size() : 0,
              image.UsedLength());
  return ExitDone;
}
