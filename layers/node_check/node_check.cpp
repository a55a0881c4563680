// The node check: TAVIRON.CFG and its values, the directories and the
// transfer program it names, the console socket's directory and the yell
// hours. The caller files and the area files are checked in their own files.
#include "layers/node_check/node_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "layers/node_check/node_parts.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/shell/linux_shell.h"
#include "layers/platform/trim.h"

namespace taviron::node_check {

namespace {

constexpr char kTransferProgram[] = "BIMODEM";
constexpr char kBundledProgram[] = "bimodem";

std::string Reason() {
  // Reads `errno` as the last failed call left it, so it must be called before anything else that
  // may change it.
  return std::strerror(errno);
}

// The system's reason of a failure the file layer gave as "PATH: REASON".
std::string WithoutPath(const std::string& failure) {
  // The last ": " is taken, so a path that itself contains one is still cut off whole. A failure
  // without the separator is returned unchanged.
  const std::size_t colon = failure.rfind(": ");
  return colon == std::string::npos ? failure : failure.substr(colon + 2);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  // `stat` follows symbolic links, so a link to a directory counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A directory value: there, a directory, and open to the door as `access`
// asks (R_OK for reading, W_OK for writing files in it).
void CheckDirectory(const NodeContext& node, ConfigValue value, const char* role, int access) {
  const std::string path = node.resolver.Resolve(node.DosDir(value));
  const std::string mend = "make the directory, or name another on " + node.Where(value);
  if (!IsDirectory(path)) {
    // Both cases end here: F_OK tells a path that exists but is something else from one that is
    // not there.
    node.Bad(path,
             std::string(role) + " is " +
                 (::access(path.c_str(), F_OK) == 0 ? "no directory" : "missing"),
             mend);
  } else if (const auto denied = AccessDenied(path, access | X_OK)) {
    // X_OK was asked for together with `access`, since the entries of a directory cannot be
    // reached without the search right.
    node.Bad(path,
             std::string(role) + " cannot be " + (access == W_OK ? "written" : "read") + " (" +
                 *denied + ")",
             "give the door's user the right to " + std::string(access == W_OK ? "write" : "read") +
                 " it");
  } else {
    node.Good(path, role);
  }
}

// The transfer program as the door finds it, and the log it writes.
void CheckTransfer(const NodeContext& node) {
  // DosDir has removed one trailing backslash, so "C:\BBS\" and "C:\BBS" both give
  // "C:\BBS\BIMODEM".
  const std::string dosProgram = node.DosDir(kTransferDir) + "\\" + kTransferProgram;
  const std::string program = platform::linux_host::FindDosProgram(node.resolver, dosProgram);
  const std::string log = node.resolver.Resolve(node.values[kTransferLog]);
  // With no program found there is no Linux path to report, so the finding shows where the DOS
  // path resolves to.
  if (program.empty()) {
    node.Bad(node.resolver.Resolve(dosProgram),
             "the transfer program is missing: the caller's downloads and uploads do nothing",
             "link the transfer program there (ln -s /usr/bin/bimodem ...), or mend " +
                 node.Where(kTransferDir));
  } else if (const auto denied = AccessDenied(program, X_OK)) {
    node.Bad(program, "the transfer program cannot be run (" + *denied + ")",
             "make it executable (chmod +x)");
  } else {
    node.Good(program, "the transfer program");
  }

  // The log: the door reads what the run appended to it.
  struct stat info {};
  // An existing log must be a regular file open for both reading and writing. For one that does
  // not exist yet, the question becomes whether its directory lets it be created.
  if (::stat(log.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) || ::access(log.c_str(), R_OK | W_OK) != 0) {
      node.Bad(
          log, "the transfer log cannot be read and written",
          "make it a plain file the door's user may write, or mend " + node.Where(kTransferLog));
    } else {
      node.Good(log, "the transfer log");
    }
  } else {
    const std::string parent = std::filesystem::path(log).parent_path().string();
    // Creating an entry takes both the write and the search right on the directory.
    if (!IsDirectory(parent) || ::access(parent.c_str(), W_OK | X_OK) != 0) {
      node.Bad(log, "the transfer log cannot be made: its directory is missing or not writable",
               "make " + parent + " writable, or mend " + node.Where(kTransferLog));
    } else {
      node.Good(log, "the transfer log (made by the first transfer)");
    }
  }
  // The return stands after the log's check, so the log is reported even when the program is
  // missing. Only the test of which program it is needs a path.
  if (program.empty()) return;
  // The bundled program reads line 6 itself; another cannot be asked.
  char real[PATH_MAX];
  // Links are followed to the end, so a BIMODEM entry linked to /usr/bin/bimodem is recognised by
  // the name of its target. If the path cannot be resolved, the program counts as another one.
  const bool resolved = ::realpath(program.c_str(), real) != nullptr;
  if (resolved && std::filesystem::path(real).filename() == kBundledProgram) {
    node.Good(program,
              "the bundled bimodem, which appends to the log of " + node.Where(kTransferLog));
  } else {
    // Reported as good because it is a reminder, not a fault: AllWell still returns true with it
    // in the list.
    node.Good(program, "not the bundled bimodem: it must append to " + log +
                           " or the door counts no transfer");
  }
}

void CheckConsoleDirectory(const NodeContext& node) {
  struct stat info {};
  // CheckNode has already found this directory, so a failure here adds no finding of its own.
  if (::stat(node.doorDir.c_str(), &info) != 0) return;
  // Either write bit, the group's or that of others, is enough for the fault; mode 775 fails and
  // 755 passes.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    node.Bad(node.doorDir,
             "the door's directory is writable by other users: the door offers no console "
             "socket there",
             "chmod go-w " + node.doorDir);
  } else {
    node.Good(node.doorDir, "the console socket's directory is writable by its owner alone");
  }
}

void CheckYellHours(const NodeContext& node) {
  const std::string config = node.doorDir + "/" + kConfigFileName;
  // Each hour gets its own finding, so two wrong ones are both reported in a single run.
  for (const ConfigValue value : {kYellStart, kYellEnd}) {
    const std::string& hour = node.values[value];
    if (IsTimeOfDay(hour)) {
      node.Good(config, "yell hour \"" + hour + "\" on line " + std::to_string(node.lines[value]));
    } else {
      node.Bad(config,
               "yell hour \"" + hour + "\" on line " + std::to_string(node.lines[value]) +
                   " is not hh:mm: the yell is quiet or loud by a wrong hour",
               "write it as two digits, a colon and two digits, 00:00 to 23:59");
    }
  }
}

}  // namespace

std::optional<std::string> AccessDenied(const std::string& path, int mode) {
  // `access` judges by the real user, so the answer holds for the account that runs the check. The
  // reason is fetched at once, while `errno` still belongs to this call.
  if (::access(path.c_str(), mode) == 0) return std::nullopt;
  return Reason();
}

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t limit,
                                         std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = Reason();
    return std::nullopt;
  }
  std::string bytes;
  char chunk[4096];
  // A short last chunk puts the stream in a failed state but still has a count above zero, so it
  // is appended, and the next read gives zero and ends the loop. A file of 5000 bytes comes in as
  // 4096 and then 904.
  while (bytes.size() < limit && in.read(chunk, sizeof chunk).gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  // The end of the file also stops the loop, so only `bad`, a real read error, counts as a
  // failure.
  if (in.bad()) {
    why = "cannot be read";
    return std::nullopt;
  }
  // Whole chunks are appended, so the text may run up to 4095 bytes past `limit`; the surplus is
  // cut here.
  return bytes.substr(0, limit);
}

std::vector<Finding> CheckNode(const std::string& doorDir, const CheckScope& scope) {
  std::vector<Finding> findings;
  // Works on the text of the path alone: "." and ".." are folded without following links. A
  // trailing slash survives this and is removed next.
  const std::string directory = std::filesystem::absolute(doorDir).lexically_normal().string();
  // The size test keeps the root directory "/" from becoming an empty path.
  const std::string absolute = directory.size() > 1 && directory.back() == '/'
                                   ? directory.substr(0, directory.size() - 1)
                                   : directory;
  const std::string config = absolute + "/" + kConfigFileName;
  if (!IsDirectory(absolute)) {
    findings.push_back({false, absolute, "no such directory", "give the door's directory"});
    return findings;
  }
  const platform::DosPathResolver resolver(absolute);
  platform::linux_host::LinuxFileSystem files(resolver);
  auto reader = files.OpenText(kConfigFileName);
  if (!reader) {
    findings.push_back({false, files.HostPath(kConfigFileName),
                        "TAVIRON.CFG cannot be read (" + WithoutPath(files.LastFailure()) + ")",
                        "write TAVIRON.CFG in the door's directory (see taviron(1))"});
    return findings;
  }
  const auto values = ReadConfigValues(*reader);
  if (!values) {
    findings.push_back({false, files.HostPath(kConfigFileName),
                        "TAVIRON.CFG ends before its ninth value",
                        "give all nine values, one per line (lines starting with ; are comments)"});
    return findings;
  }
  // The context holds a reference to `findings`, so what Good and Bad add inside the checks lands
  // in the list returned below. `lines` starts empty and must be filled before anything calls
  // Where, which indexes it.
  NodeContext node{absolute, resolver, *values, {}, scope, findings};
  for (std::size_t value = 0; value < kConfigValueCount; ++value) {
    // LineOfValue reads its reader forward, so each value needs the file opened anew. Should that
    // fail, the line is given as 0.
    auto again = files.OpenText(kConfigFileName);
    node.lines.push_back(again ? LineOfValue(*again, value) : 0);
  }
  node.Good(files.HostPath(kConfigFileName), "TAVIRON.CFG holds nine values");
  // Blanks around the number are allowed: " 2" passes, "2a" and an empty value do not. The checks
  // go on after this fault, so the later findings are still given.
  if (platform::Trim(node.values[kNodeNumber]).empty() ||
      platform::Trim(node.values[kNodeNumber]).find_first_not_of("0123456789") !=
          std::string_view::npos) {
    node.Bad(config, "the node number \"" + node.values[kNodeNumber] + "\" is no number",
             "write the node's number on line " + std::to_string(node.lines[kNodeNumber]));
  }
  CheckDirectory(node, kSystemDir, "the system directory", R_OK);
  CheckDirectory(node, kWorkDir, "the work directory (the transfer list TRLIST.TMP)", W_OK);
  CheckTransfer(node);
  CheckCallerFiles(node);
  CheckAreaFiles(node);
  CheckConsoleDirectory(node);
  CheckYellHours(node);
  return findings;
}

bool AllWell(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    // One fault decides the answer, and an empty list counts as well.
    if (!finding.ok) return false;
  }
  return true;
}

std::string FindingLine(const Finding& finding) {
  // The mend is left out for a good finding, where Good leaves it empty.
  if (finding.ok) return "ok    " + finding.path + ": " + finding.what;
  return "FAIL  " + finding.path + ": " + finding.what + "; " + finding.mend;
}

}  // namespace taviron::node_check
