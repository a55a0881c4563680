// The shared command-line reader: both spellings of a value, operands in
// their place, "--" and "-", and each kind of refusal naming its option.
#include "layers/command_line/command_line.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using taviron::command_line::CommandLine;
using taviron::command_line::OptionRule;
using taviron::command_line::Parse;
using taviron::command_line::Takes;
using taviron::command_line::WholeNumber;

const std::array<OptionRule, 5> kRules = {{
    {"listen", Takes::Value},
    {"line", Takes::Value},
    {"start", Takes::Value, 's'},
    {"telnet", Takes::Nothing},
    taviron::command_line::kHelpOption,
}};

// The options as "name=value" and the operands, in order, or "error: ...".
std::string Read(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<CommandLine> line = Parse(args, kRules, error);
  if (!line) return "error: " + error;
  std::string text;
  for (const auto& option : line->options) text += option.name + "=" + option.value + " ";
  for (const auto& operand : line->operands) text += "[" + operand + "] ";
  return text;
}

TEST(CommandLine, ReadsOptionsAndOperandsInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string read;
  };
  const Case cases[] = {
      {{"--listen", "0.0.0.0:23", "/srv/a"}, "listen=0.0.0.0:23 [/srv/a] "},
      {{"--listen=0.0.0.0:23", "/srv/a"}, "listen=0.0.0.0:23 [/srv/a] "},
      {{"/srv/a", "--telnet", "/srv/b"}, "telnet= [/srv/a] [/srv/b] "},
      {{"-s", "echo hi", "-h"}, "start=echo hi help= "},
      {{"--start=", "x"}, "start= [x] "},
      // An unambiguous start of a name is that option.
      {{"--tel"}, "telnet= "},
      // "-" is an operand (standard input); after "--" everything is.
      {{"-", "--", "--telnet", "-s"}, "[-] [--telnet] [-s] "},
      // DOS-style words are operands.
      {{"/U", "@C:\\BBS\\WORK\\TRLIST.TMP"}, "[/U] [@C:\\BBS\\WORK\\TRLIST.TMP] "},
      // A value that looks like an option is still the value.
      {{"--start", "--telnet"}, "start=--telnet "},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.args), c.read) << c.read;
}

TEST(CommandLine, RefusesByName) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--bogus", "/srv/a"}, "error: unknown option --bogus"},
      {{"--bogus=3"}, "error: unknown option --bogus"},
      {{"-x"}, "error: unknown option -x"},
      {{"/srv/a", "--listen"}, "error: --listen needs a value"},
      {{"-s"}, "error: --start needs a value"},
      {{"--telnet=yes"}, "error: --telnet takes no value"},
      {{"--li", "x"}, "error: ambiguous option --li"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.args), c.error) << c.error;
}

TEST(CommandLine, ReadsAfreshEachTime) {
  // getopt keeps its place in globals; a second reading starts at the start.
  EXPECT_EQ(Read({"--telnet", "a"}), "telnet= [a] ");
  EXPECT_EQ(Read({"--telnet", "b"}), "telnet= [b] ");
}

TEST(CommandLine, WholeNumbersAreDigitsWithinTheirRange) {
  EXPECT_EQ(WholeNumber("30", 1, 86400), 30);
  EXPECT_EQ(WholeNumber("86400", 1, 86400), 86400);
  for (const char* wrong :
       {"", "abc", "3x", " 3", "-1", "+3", "0", "86401", "99999999999999999999"})
    EXPECT_EQ(WholeNumber(wrong, 1, 86400), std::nullopt) << wrong;
}

}  // namespace
