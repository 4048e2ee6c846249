/*
 * Parses a subcommand's words against a table of options with CLI11. What was given is then copied
 * into a list keyed by each option's long name, with the positional words kept apart. Has, Value,
 * Values and OptionWords all search that list, so they answer for the last Parse only. Two
 * whole-text number parsers sit beside it.
 */
#include "cli/Cliargs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "sim/Argerror.h"

// Takes the text after the last comma, so "-p,--port" gives "--port" and a single name comes back
// unchanged.
std::string LongName(const std::string& names) {
  const size_t comma = names.rfind(',');
  return comma == std::string::npos ? names : names.substr(comma + 1);
}

bool TCliArgs::Parse(const std::vector<std::string>& args, const std::vector<TCliOption>& options,
                     std::string& error) {
  Given.clear();
  Words.clear();
  CLI::App app;
  app.set_help_flag();  // -h and --help are options of the table, answered by each command
  app.allow_extras(false);
  struct TAdded {
    std::string Name;
    CLI::Option* Option;
    bool Repeats;
    bool TakesValue;
  };
  std::vector<TAdded> added;
  for (const TCliOption& option : options) {
    // Options keep every value given, so repeats can be counted below; flags refuse
    // "--force=value" through disable_flag_override.
    CLI::Option* o = option.TakesValue ? app.add_option(option.Names)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                                       : app.add_flag(option.Names)->disable_flag_override();
    added.push_back({LongName(option.Names), o, option.Repeats, option.TakesValue});
  }
  if (!ParseArguments(app, args, Words, error)) return false;
  for (const TAdded& a : added) {
    if (a.Option->count() == 0) continue;
    // Repeats are checked here, after parsing, because TakeAll lets CLI11 accept any number of
    // them.
    if (a.Option->count() > 1 && !a.Repeats) {
      error = "option " + a.Name + " given more than once";
      return false;
    }
    std::vector<std::string> values = a.Option->results();
    // A flag has no results, so an empty value is stored for it; every entry in Given then has at
    // least one value, which Value's front() relies on.
    if (values.empty()) values.emplace_back();
    Given.push_back({a.Name, a.TakesValue, values});
  }
  return true;
}

const TCliArgs::TGiven* TCliArgs::Find(const std::string& name) const {
  for (const TGiven& given : Given)
    if (given.Name == name) return &given;
  return nullptr;
}

std::string TCliArgs::Value(const std::string& name, const std::string& def) const {
  const TGiven* given = Find(name);
  return given ? given->Values.front() : def;
}

std::vector<std::string> TCliArgs::Values(const std::string& name) const {
  const TGiven* given = Find(name);
  return given ? given->Values : std::vector<std::string>();
}

std::vector<std::string> TCliArgs::OptionWords(const std::vector<std::string>& leaveOut) const {
  std::vector<std::string> words;
  for (const TGiven& given : Given) {
    if (std::find(leaveOut.begin(), leaveOut.end(), given.Name) != leaveOut.end()) continue;
    if (!given.TakesValue) {
      words.push_back(given.Name);
      continue;
    }
    // Each value is written back with its own name, so "--log a --log b" stays two pairs.
    for (const std::string& value : given.Values) {
      words.push_back(given.Name);
      words.push_back(value);
    }
  }
  return words;
}

bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // strtoll reports overflow through errno, and any character left after the digits, as in "12x",
  // fails the whole-text rule; leading spaces are still skipped by strtoll.
  if (errno != 0 || *end != '\0') return false;
  value = parsed;
  return true;
}

bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0) return false;
  // More than a year is certainly a typing error; it would also overflow the
  // millisecond timers.
  if (parsed > 365.0 * 24 * 3600) return false;
  seconds = parsed;
  return true;
}
