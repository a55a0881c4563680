// One command-line style for the programs beside the door: GNU long options
// read by getopt_long ("--name VALUE" or "--name=VALUE", "--" ends them,
// operands anywhere), every refusal naming the option it refuses, and the
// same --help, --version and wrong-command-line answers everywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace taviron::command_line {

enum class Takes { Nothing, Value };

struct OptionRule {
  const char* name;  // the long name, without "--"
  Takes takes = Takes::Nothing;
  char letter = 0;  // a one-letter form ("-h"), or 0 for none
};

// Every program answers these two.
inline constexpr OptionRule kHelpOption{"help", Takes::Nothing, 'h'};
inline constexpr OptionRule kVersionOption{"version", Takes::Nothing};

struct GivenOption {
  std::string name;   // the rule's long name, also when the letter or an abbreviation was given
  std::string value;  // empty for an option that takes nothing
};

struct CommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // in the order given

  bool Has(std::string_view name) const;
};

// Reads `args` (argv without the program's name). Nothing, with `error`
// naming the option, for an option not in `rules`, one without its value, or
// a value given to an option that takes none.
std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                 std::span<const OptionRule> rules, std::string& error);

// `text` as a whole number from `min` to `max`, digits only.
std::optional<long> WholeNumber(std::string_view text, long min, long max);

// The exit status of a wrong command line, for every program.
inline constexpr int kWrongCommandLine = 2;

// Writes "PROGRAM: ERROR" and the usage to standard error; returns
// kWrongCommandLine.
int RefuseCommandLine(std::string_view program, const std::string& error, std::string_view usage);

// Writes "PROGRAM VERSION" to standard output; returns 0.
int PrintVersion(std::string_view program);

// What a program says about itself: its name, its usage lines and the help
// text printed after them.
struct ProgramText {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
};

// The answers every program gives alike, once its options are read, in this
// order: --help (the usage and the help on standard output, status 0),
// --version (PrintVersion), then a command line that could not be read
// (`readable` false: RefuseCommandLine with `error`). The exit status main
// returns at once, or nothing when the program goes on.
std::optional<int> AnswerCommonOptions(const ProgramText& program, bool help, bool version,
                                       bool readable, const std::string& error);

// Parse over argv (without the program's name) followed by
// AnswerCommonOptions: the command line to act on, or nothing with
// `exitStatus` set to what main returns.
std::optional<CommandLine> ReadCommandLine(int argc, char** argv, std::span<const OptionRule> rules,
                                           const ProgramText& program, int& exitStatus);

}  // namespace taviron::command_line
