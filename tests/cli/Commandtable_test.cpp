// The option table: each command's help lists the exit codes it can give and
// no other, every row's options parse together with the shared ones, and the
// words for how a run ended follow from its exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "cli/Commandtable.h"

namespace {

const TSubcommand& Row(const std::string& name) {
  for (const TSubcommand& row : Subcommands())
    if (name == row.Name) return row;
  ADD_FAILURE() << "no row " << name;
  return Subcommands().front();
}

// The codes the "Exit:" part of a help text names.
std::set<int> ExitCodesIn(std::string help) {
  help = help.substr(help.find("\nExit:") + 1);
  std::replace(help.begin(), help.end(), '\n', ' ');
  std::set<int> codes;
  static const std::regex code(R"((?:^Exit:|,) (\d+) )");
  for (std::sregex_iterator it(help.begin(), help.end(), code), end; it != end; ++it)
    codes.insert(std::stoi((*it)[1]));
  return codes;
}

TEST(CommandTable, EachHelpListsTheExitCodesOfItsCommand) {
  struct Case {
    const char* Command;
    std::set<int> Lists;
    std::set<int> Never;  // codes the command cannot give
  };
  const Case cases[] = {
      {"read", {0, 1, 2, 4, 5, 7, 130, 143}, {3, 6}},
      {"identify", {0, 1, 2, 4, 5, 130, 143}, {3, 6, 7}},
      {"verify", {0, 1, 2, 3, 4, 5, 6, 7, 130, 143}, {}},
      {"params diff", {0, 1, 2, 4, 5, 6, 130, 143}, {3, 7}},
      {"params receive", {0, 1, 2, 4, 5, 130, 143}, {3, 6, 7}},
      {"runs", {0, 2}, {1, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::set<int> listed = ExitCodesIn(CommandHelp(Row(c.Command)));
    for (int code : c.Lists) EXPECT_TRUE(listed.count(code)) << code;
    for (int code : c.Never) EXPECT_FALSE(listed.count(code)) << code;
  }
  // Every row's help gives exactly the codes of its row.
  for (const TSubcommand& row : Subcommands()) {
    if (row.OwnParser) continue;
    SCOPED_TRACE(row.Name);
    std::set<int> rowCodes;
    for (const TExitUse& use : row.Exits) rowCodes.insert(use.Code);
    EXPECT_EQ(ExitCodesIn(CommandHelp(row)), rowCodes);
  }
}

TEST(CommandTable, EveryRowsOptionsParseAndShowInItsHelp) {
  for (const TSubcommand& row : Subcommands()) {
    if (row.OwnParser) continue;
    SCOPED_TRACE(row.Name);
    TCliArgs parsed;
    std::string error;
    EXPECT_TRUE(parsed.Parse({}, OptionsOf(row), error)) << error;
    const std::string help = CommandHelp(row);
    for (const TCliOption& option : OptionsOf(row)) {
      if (option.Help) {
        EXPECT_NE(help.find(LongName(option.Names)), std::string::npos) << option.Names;
      }
    }
    // A hidden option stays out of the help.
    EXPECT_EQ(help.find("--worker"), std::string::npos);
  }
}

TEST(ExitCodes, TheWordForEveryEnd) {
  struct Case {
    int Code;
    TRunVerdict Success;
    TRunVerdict Named;
  };
  const Case cases[] = {
      {ExitDone, TRunVerdict::Verified, TRunVerdict::Verified}, {ExitDone, TRunVerdict::Equal, TRunVerdict::Equal},
      {ExitFailed, TRunVerdict::Done, TRunVerdict::Failed},     {ExitUsage, TRunVerdict::Done, TRunVerdict::Failed},
      {ExitPortFailed, TRunVerdict::Done, TRunVerdict::Failed}, {ExitNoAnswer, TRunVerdict::Done, TRunVerdict::Failed},
      {ExitDiffers, TRunVerdict::Equal, TRunVerdict::Differs},  {ExitProtected, TRunVerdict::Done, TRunVerdict::Refused},
      {ExitInterrupt, TRunVerdict::Done, TRunVerdict::Stopped}, {ExitTerminate, TRunVerdict::Done, TRunVerdict::Stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(VerdictWord(VerdictOfExit(c.Code, c.Success)), std::string(VerdictWord(c.Named)));
  }
  EXPECT_EQ(OutcomeText(ExitDone), "done");
  EXPECT_EQ(OutcomeText(ExitNoAnswer), "no answer (exit 5)");
  EXPECT_EQ(OutcomeText(99), "failed (exit 99)");
}

}  // namespace
