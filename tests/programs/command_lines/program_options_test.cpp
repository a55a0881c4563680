// The command lines of the built programs: each answers --version with its
// name and the project's version and --help with its usage on standard
// output, and refuses a wrong command line on standard error with exit
// status 2, naming what is wrong. The door answers --help and --version alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using taviron::fixtures::TempDir;

// Runs the built programs through the shell and compares exit status, standard output and standard
// error with fixed texts. RunBuilt does the work: it starts one program in a fresh directory, with
// both outputs sent to files there, and returns them with the status as an Outcome. The tests
// share no state beyond the list of program names, so they can run in any order. TAVIRON_BUILD_DIR
// must be set before any of them runs. The door, taviron, has a test of its own because it takes
// fewer questions than the others.
struct Outcome {
  int status;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// the program wrote them.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the built `program` with `args` (already quoted for the shell) in a
// directory of its own, so that the door finds no TAVIRON.CFG there.
Outcome RunBuilt(const std::string& program, const std::string& args) {
  // The path must be absolute: the command changes directory before it starts the program, so a
  // relative one would be looked up inside the temporary directory.
  const char* build = std::getenv("TAVIRON_BUILD_DIR");
  if (build == nullptr) throw std::runtime_error("TAVIRON_BUILD_DIR is not set");
  TempDir dir("options");
  const fs::path out = dir.Path() / "stdout", err = dir.Path() / "stderr";
  // The directory and the program path stand in single quotes, so blanks in them do no harm, while
  // args is left bare for the shell to split: "--version extra" arrives as two arguments. The
  // output names are relative and so land in the new directory. Input from /dev/null ends at once,
  // so a program that reads it cannot wait for a keyboard.
  const std::string command = "cd '" + dir.Path().string() + "' && '" + build + "/" + program +
                              "' " + args + " >stdout 2>stderr </dev/null";
  // system() returns a wait status, not the exit code, so it has to be unpacked: a program that
  // ends with 2 typically shows here as 512.
  const int raw = std::system(command.c_str());
  // -1 stands for a shell that could not be started or did not exit normally; it equals neither 0
  // nor 2, so the status checks fail on it. The two files are read while dir still exists.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Each name is both the file started in the build directory and the name the program must print of
// itself. A program added here must pass the version, help and unknown option tests; its own
// options go into the two case tables.
const char* const kPrograms[] = {"bimodem",         "taviron-telnetd", "taviron-bridge",
                                 "taviron-console", "taviron-areas",   "taviron-sample",
                                 "taviron-caller",  "taviron-record",  "taviron-check"};

// --help names every option a program takes.
TEST(ProgramOptions, HelpNamesEveryOption) {
  // An option is written as the help shows it, with the placeholder of its value.
  struct Case {
    const char* program;
    std::vector<const char*> options;
  };
  const Case cases[] = {
      {"bimodem",
       {"/U @LIST", "--log DOSPATH", "--line DEVICE", "--uploads DOSPATH", "--wait SECONDS",
        "--escape"}},
      {"taviron-telnetd",
       {"--listen ADDRESS:PORT", "--max-calls N", "--user USER", "--start COMMAND",
        "--start-limit SECONDS"}},
      {"taviron-bridge",
       {"--dropfile PATH", "--socket FD", "--connect HOST:PORT", "--telnet", "--host-ratios"}},
      {"taviron-console", {"--wait"}},
      {"taviron-areas", {"--check", "--list", "--door DOOR_DIR"}},
      {"taviron-sample", {"--local", "--remote", "--node N", "--bimodem PROGRAM"}},
      {"taviron-caller", {"--downloads DIR", "--uploads DIR"}},
      {"taviron-record",
       {"--name NAME", "--city CITY", "--level N", "--flags LIST", "--uploads N", "--upload-kb N",
        "--today-kb N", "--daily-limit KB", "--minutes N", "--speed BPS", "--local", "--no-ansi",
        "--chat", "--sysop NAME", "--carry", "--show PATH"}},
      {"taviron-check", {"--per-call", "--quiet"}},
  };
  for (const Case& c : cases) {
    const std::string help = RunBuilt(c.program, "--help").out;
    // The two blanks before and the one after pin the whole entry: "--local" is not satisfied by a
    // longer option that begins the same way, nor "--user USER" by another placeholder.
    for (const char* option : c.options)
      EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos)
          << c.program << " " << option;
  }
}

TEST(ProgramOptions, VersionAndHelpGoToStandardOutput) {
  // The copy into a std::string is what lets the name be joined with + to the literals below.
  for (const std::string program : kPrograms) {
    const Outcome version = RunBuilt(program, "--version");
    EXPECT_EQ(version.status, 0) << program;
    // The whole output is compared, so an extra line or a missing newline fails.
    EXPECT_EQ(version.out, program + " " + TAVIRON_VERSION + "\n");
    const Outcome help = RunBuilt(program, "--help");
    EXPECT_EQ(help.status, 0) << program;
    EXPECT_TRUE(help.out.starts_with("usage: " + program + " ")) << help.out;
    EXPECT_NE(help.out.find("  -h, --help "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  --version "), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "") << program;
  }
}

// An option nobody knows is named on standard error, then the usage; nothing
// reaches standard output.
TEST(ProgramOptions, AnUnknownOptionIsRefusedByName) {
  for (const std::string program : kPrograms) {
    // A bare long option, one with a value attached and a short one. The operand x added below
    // must not draw the complaint away from the option.
    for (const std::string wrong : {"--no-such-option", "--no-such-option=1", "-q"}) {
      const Outcome refused = RunBuilt(program, wrong + " x");
      EXPECT_EQ(refused.status, 2) << program << " " << wrong;
      EXPECT_EQ(refused.out, "") << program;
      // The value is not part of the name: "--no-such-option=1" is reported as "--no-such-option".
      // Without '=' find gives npos, and substr keeps the whole text.
      const std::string named = wrong.substr(0, wrong.find('='));
      EXPECT_TRUE(refused.err.starts_with(program + ": unknown option " + named +
                                          "\nusage: " + program + " "))
          << refused.err;
    }
  }
}

// Each program's own options, a value missing or out of shape, and operands
// that do not fit, with the first line of what it says.
TEST(ProgramOptions, EachProgramRefusesWhatDoesNotFitItsOptions) {
  // args is one shell text and may be empty; said is the complete first line of standard error
  // without its newline.
  struct Case {
    const char* program;
    const char* args;
    const char* said;
  };
  // A command line should hold one fault, or the expected message depends on which check comes
  // first. That is why "/" stands in as an existing directory beside a bad value. Values come both
  // after '=' and as the next word, and /dev/null exists without being a directory, which gives
  // another message than a path that does not exist.
  const Case cases[] = {
      {"bimodem", "--wait=abc", "bimodem: --wait takes whole seconds from 1 to 86400, not \"abc\""},
      {"bimodem", "--wait 0", "bimodem: --wait takes whole seconds from 1 to 86400, not \"0\""},
      {"bimodem", "--wait", "bimodem: --wait needs a value"},
      {"bimodem", "/U LIST", "bimodem: /U needs @LIST"},
      {"bimodem", "extra", "bimodem: unexpected argument extra"},
      {"bimodem", "--version=2", "bimodem: --version takes no value"},
      {"taviron-telnetd", "/ --start", "taviron-telnetd: --start needs a value"},
      {"taviron-telnetd", "", "taviron-telnetd: no node directory given"},
      {"taviron-telnetd", "--max-calls=0 /",
       "taviron-telnetd: --max-calls wants a whole number from 1 up, not 0"},
      {"taviron-telnetd", "--start-limit 5s /",
       "taviron-telnetd: --start-limit wants a whole number from 1 up, not 5s"},
      {"taviron-telnetd", "/no/such/node",
       "taviron-telnetd: no such directory: /no/such/node (No such file or directory)"},
      {"taviron-telnetd", "/dev/null",
       "taviron-telnetd: no such directory: /dev/null (not a directory)"},
      {"taviron-bridge", "--socket=x --dropfile=D /",
       "taviron-bridge: --socket takes a descriptor number, not \"x\""},
      {"taviron-bridge", "--telnet=yes", "taviron-bridge: --telnet takes no value"},
      {"taviron-bridge", "--connect=x --dropfile=D /",
       "taviron-bridge: --connect takes HOST:PORT with a port from 1 to 65535, not \"x\""},
      {"taviron-bridge", "--host-ratios=yes", "taviron-bridge: --host-ratios takes no value"},
      {"taviron-bridge", "/", "taviron-bridge: --dropfile PATH is missing"},
      {"taviron-bridge", "--dropfile D / /", "taviron-bridge: one DOOR_DIR is needed"},
      {"taviron-console", "--wait", "taviron-console: --wait needs DOOR_DIR"},
      {"taviron-console", "a b", "taviron-console: one DOOR_DIR at most"},
      {"taviron-areas", "--check a b", "taviron-areas: --check takes one TEXTFILE and no DIR"},
      {"taviron-areas", "--list", "taviron-areas: --list takes one DIR"},
      {"taviron-areas", "--list --check a",
       "taviron-areas: --check and --list are two different uses"},
      {"taviron-areas", "a", "taviron-areas: TEXTFILE and at least one DIR are needed"},
      {"taviron-areas", "--list --door x d",
       "taviron-areas: --door checks a TEXTFILE; --list reads none"},
      {"taviron-areas", "--door", "taviron-areas: --door needs a value"},
      {"taviron-check", "", "taviron-check: no DOOR_DIR given"},
      {"taviron-check", "--quiet=1 d", "taviron-check: --quiet takes no value"},
      {"taviron-sample", "", "taviron-sample: one DIR is needed"},
      {"taviron-sample", "--bimodem", "taviron-sample: --bimodem needs a value"},
      {"taviron-sample", "--node 0 /nonexistent",
       "taviron-sample: --node takes a number from 1 to 255, not \"0\""},
      {"taviron-caller", "a b", "taviron-caller: one LINE is needed"},
      {"taviron-caller", "--uploads", "taviron-caller: --uploads needs a value"},
  };
  for (const Case& c : cases) {
    const Outcome refused = RunBuilt(c.program, c.args);
    EXPECT_EQ(refused.status, 2) << c.program << " " << c.args;
    // Only the text before the first newline has to match; the usage is looked for separately, at
    // the start of a later line.
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')), c.said) << c.args;
    EXPECT_NE(refused.err.find("\nusage: " + std::string(c.program) + " "), std::string::npos)
        << refused.err;
  }
}

TEST(ProgramOptions, TheDoorAnswersHelpAndVersionAlone) {
  const Outcome version = RunBuilt("taviron", "--version");
  EXPECT_EQ(version.status, 0);
  // The literals are joined by the compiler, so TAVIRON_VERSION has to be a string literal, not a
  // variable.
  EXPECT_EQ(version.out, "taviron " TAVIRON_VERSION "\n");
  const Outcome help = RunBuilt("taviron", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: taviron ")) << help.out;
  // Anything else is no question for it: the door starts as a BBS starts it,
  // and with no TAVIRON.CFG here it ends at once, with its only exit code.
  const Outcome session = RunBuilt("taviron", "--version extra");
  EXPECT_EQ(session.status, 0);
  // The version must be absent from the output: with a second argument, --version no longer counts
  // as a question.
  EXPECT_EQ(session.out.find("taviron " TAVIRON_VERSION), std::string::npos) << session.out;
}

}  // namespace
