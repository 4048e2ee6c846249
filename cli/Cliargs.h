// The words after a subcommand's name: positional arguments and options,
// parsed by CLI11 (the same library parses `qmss sim`). "--name value",
// "--name=value", "-p value" and bare flags; "--" ends the options. An
// unknown option, a missing value, a value given to a flag and an option
// given twice are usage errors.
#pragma once

#include <string>
#include <vector>

struct TCliOption {
  const char* Names;  // "-p,--port", "--force"; the last name is the one Has and Value take
  bool TakesValue;
  bool Repeats = false;      // may be given more than once (each value kept, in order)
  const char* Value = "";    // the value's name in the help: "PORT", "S"
  const char* Help = nullptr;  // its lines in the help ("\n" between them); null: not shown
};

class TCliArgs {
 public:
  // False with a message for an unknown option, a missing value or an
  // option that does not repeat given more than once.
  bool Parse(const std::vector<std::string>& args, const std::vector<TCliOption>& options, std::string& error);

  // name: the option's long name ("--port").
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // The (first) value of an option.
  std::string Value(const std::string& name, const std::string& def = "") const;
  // Every value of a repeating option, in the order given.
  std::vector<std::string> Values(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return Words; }
  // The options given, as words again ("--baud", "9600", "--force"), but
  // those named in leaveOut.
  std::vector<std::string> OptionWords(const std::vector<std::string>& leaveOut) const;

 private:
  struct TGiven {
    std::string Name;
    bool TakesValue;
    std::vector<std::string> Values;
  };
  const TGiven* Find(const std::string& name) const;

  std::vector<TGiven> Given;
  std::vector<std::string> Words;
};

// "-p,--port" -> "--port": the name the commands ask for.
std::string LongName(const std::string& names);

// Whole-text conversions; false when the text is not such a number.
bool ParseInteger(const std::string& text, long long& value);
// Seconds, fractions allowed ("0.5"); must be greater than 0.
bool ParseSeconds(const std::string& text, double& seconds);
