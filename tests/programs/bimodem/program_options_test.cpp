// The programs beside the door answer --version with their name and the
// project's version, and --help describes their command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Output {
  std::string text;
  int status;
};

Output RunProgram(const std::string& program, const std::string& argument) {
  const char* dir = std::getenv("TAVIRON_BUILD_DIR");
  EXPECT_NE(dir, nullptr);
  const std::string command = std::string(dir ? dir : ".") + "/" + program + " " + argument;
  Output output{"", -1};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.text.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

TEST(ProgramOptions, VersionNamesTheProgramAndTheProjectVersion) {
  for (const char* program : {"bimodem", "taviron-sample", "taviron-caller"}) {
    const Output output = RunProgram(program, "--version");
    EXPECT_EQ(output.status, 0) << program;
    EXPECT_EQ(output.text, std::string(program) + " " + TAVIRON_VERSION + "\n");
  }
}

TEST(ProgramOptions, BimodemHelpGoesToStandardOutput) {
  const Output help = RunProgram("bimodem", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.text.starts_with("usage: bimodem [/U @LIST]")) << help.text;
  for (const char* option : {"--log=", "--line=", "--uploads=", "--wait=", "--version"}) {
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
  // A wrong command line is refused on standard error.
  const Output wrong = RunProgram("bimodem", "--no-such-option 2>/dev/null");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.text, "");
}

// The programs' --help names each option on standard output and succeeds,
// where a wrong command line gives the usage on standard error alone.
TEST(ProgramOptions, ToolsHelpGoesToStandardOutput) {
  struct Case {
    const char* program;
    const char* usage;
    std::vector<const char*> options;
  };
  const Case cases[] = {
      {"taviron-sample",
       "usage: taviron-sample DIR",
       {"--local", "--remote", "--node", "--bimodem", "--version"}},
      {"taviron-caller", "usage: taviron-caller LINE", {"--downloads", "--uploads", "--version"}},
  };
  for (const Case& c : cases) {
    const Output help = RunProgram(c.program, "--help");
    EXPECT_EQ(help.status, 0) << c.program;
    EXPECT_TRUE(help.text.starts_with(c.usage)) << help.text;
    for (const char* option : c.options) {
      EXPECT_NE(help.text.find(option), std::string::npos) << c.program << " " << option;
    }
    const Output wrong = RunProgram(c.program, "--no-such-option 2>/dev/null");
    EXPECT_EQ(wrong.status, 2) << c.program;
    EXPECT_EQ(wrong.text, "") << c.program;
  }
}

}  // namespace
