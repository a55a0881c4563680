// The shared command-line reader over getopt_long.
#include "layers/command_line/command_line.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>

namespace taviron::command_line {
namespace {

// getopt_long reports a long option by this value plus its index in the rules.
constexpr int kLongBase = 0x100;

std::string Spelled(const OptionRule& rule) {
  return std::string("--") + rule.name;
}

// How many long names `given` ("--li") is the start of.
int Abbreviates(std::string_view given, std::span<const OptionRule> rules) {
  // The bare "--" is no name; without this test the empty rest would count as the start of every
  // rule's name.
  if (!given.starts_with("--") || given.size() == 2) return 0;
  int count = 0;
  for (const OptionRule& rule : rules)
    if (std::string_view(rule.name).starts_with(given.substr(2))) ++count;
  return count;
}

}  // namespace

bool CommandLine::Has(std::string_view name) const {
  for (const GivenOption& option : options)
    if (option.name == name) return true;
  return false;
}

std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                 std::span<const OptionRule> rules, std::string& error) {
  // "-" first: operands come back in their place, as value 1, whatever
  // POSIXLY_CORRECT says; ":" next: a missing value is told apart, and
  // getopt itself prints nothing.
  std::string letters = "-:";
  std::vector<option> table;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // The same rule feeds both tables, so the long form and the letter agree on whether a value
    // follows.
    const int hasArg = rules[i].takes == Takes::Value ? required_argument : no_argument;
    // The values start at 256, above what a one-byte letter can be, so a long option and a letter
    // are never confused. The rule at index 2 comes back as 258.
    table.push_back({rules[i].name, hasArg, nullptr, kLongBase + static_cast<int>(i)});
    if (rules[i].letter != 0) {
      letters += rules[i].letter;
      if (rules[i].takes == Takes::Value) letters += ':';
    }
  }
  // getopt_long finds the end of the table by this entry of zeros.
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt starts reading at index 1, so a word must stand in the program's place.
  std::vector<std::string> words = {"program"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must not grow or change until the
  // parsing is done.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // Turns what getopt returned, or left in optopt, back into its rule: from 256 up by index, below
  // that by letter. A value of 0 is kept out because rules without a letter hold 0 too.
  const auto ruleOf = [&](int value) -> const OptionRule* {
    if (value >= kLongBase) return &rules[static_cast<std::size_t>(value - kLongBase)];
    for (const OptionRule& rule : rules)
      if (value != 0 && rule.letter == value) return &rule;
    return nullptr;
  };

  CommandLine line;
  optind = 0;  // a full restart of getopt's state, so that every call reads afresh
  // opterr, like optind, optarg and optopt, is global to the process, so two calls must not run at
  // the same time.
  opterr = 0;
  for (int got;
       (got = ::getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr)) != -1;) {
    if (got == 1) {
      line.operands.emplace_back(optarg);
    } else if (got == ':') {
      // For a missing value optopt holds the option's own value, a letter or a number from 256 up,
      // so the message shows the long name even when the letter was typed.
      const OptionRule* rule = ruleOf(optopt);
      error = (rule ? Spelled(*rule) : std::string(words[static_cast<std::size_t>(optind - 1)])) +
              " needs a value";
      return std::nullopt;
    } else if (got == '?') {
      // Three cases share '?'. An optopt from 256 up is a known long option given a value it does
      // not take; another value but 0 is an unknown letter; 0 is a long name that fits no rule, or
      // several.
      const OptionRule* rule = ruleOf(optopt);
      if (rule != nullptr && optopt >= kLongBase) {
        error = Spelled(*rule) + " takes no value";
      } else if (optopt != 0) {
        error = std::string("unknown option -") + static_cast<char>(optopt);
      } else {
        // optind already points past the refused word, so the word is one before it. The index
        // holds for `words` because the leading "-" keeps getopt from reordering argv.
        std::string given = words[static_cast<std::size_t>(optind - 1)];
        // Leaves the value out of the message and out of the comparison: "--li=5" becomes "--li".
        // Without a "=" the whole word stays.
        given = given.substr(0, given.find('='));
        error = (Abbreviates(given, rules) > 1 ? "ambiguous option " : "unknown option ") + given;
      }
      return std::nullopt;
    } else if (const OptionRule* rule = ruleOf(got)) {
      // Stores the rule's full name, so that Has("help") also finds "-h" and an abbreviation.
      line.options.push_back({rule->name, optarg ? std::string(optarg) : std::string()});
    }
  }
  // Words after "--" are not handed out by getopt and are gathered here. They follow the operands
  // already found, which keeps the order given.
  for (int i = optind; i < argc; ++i) line.operands.push_back(words[static_cast<std::size_t>(i)]);
  return line;
}

std::optional<long> WholeNumber(std::string_view text, long min, long max) {
  // from_chars would take a leading minus sign, so the digits are checked first: "-5" is refused
  // and "007" is 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  long value = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits too many for a long end here, before the range is looked at.
  if (failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

int RefuseCommandLine(std::string_view program, const std::string& error, std::string_view usage) {
  // The lengths are passed along because a string_view need not end in NUL.
  std::fprintf(stderr, "%.*s: %s\n%.*s", static_cast<int>(program.size()), program.data(),
               error.c_str(), static_cast<int>(usage.size()), usage.data());
  return kWrongCommandLine;
}

int PrintVersion(std::string_view program) {
  std::printf("%.*s %s\n", static_cast<int>(program.size()), program.data(), TAVIRON_VERSION);
  return 0;
}

std::optional<int> AnswerCommonOptions(const ProgramText& program, bool help, bool version,
                                       bool readable, const std::string& error) {
  if (help) {
    std::fwrite(program.usage.data(), 1, program.usage.size(), stdout);
    std::fwrite(program.help.data(), 1, program.help.size(), stdout);
    return 0;
  }
  if (version) return PrintVersion(program.name);
  if (!readable) return RefuseCommandLine(program.name, error, program.usage);
  return std::nullopt;
}

std::optional<CommandLine> ReadCommandLine(int argc, char** argv, std::span<const OptionRule> rules,
                                           const ProgramText& program, int& exitStatus) {
  std::string error;
  // argv must hold at least the program's name, or argv + 1 would lie past its end.
  auto line = Parse(std::vector<std::string>(argv + 1, argv + argc), rules, error);
  // A line that failed to parse has no options to ask, so "--help" beside an unknown option gets
  // the refusal and not the help.
  const auto answer = AnswerCommonOptions(program, line && line->Has("help"),
                                          line && line->Has("version"), line.has_value(), error);
  // No answer means the line was readable, so `line` holds a value here. exitStatus is then left
  // as the caller set it.
  if (!answer) return line;
  exitStatus = *answer;
  return std::nullopt;
}

}  // namespace taviron::command_line
