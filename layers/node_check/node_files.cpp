// The node check of the files the door reads in its system directory: the
// caller record and the drop file, the COM entry the drop file's port
// needs, and the area list and ratio factors with each area's directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <sstream>

#include "layers/area_files/area_checks.h"
#include "layers/area_files/area_records.h"
#include "layers/node_check/caller_files.h"
#include "layers/node_check/node_parts.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/terminal/cp437.h"
#include "layers/platform/serial_line.h"
#include "layers/platform/trim.h"

namespace taviron::node_check {

namespace {

// Longer caller records and area lists than any BBS writes are read only
// this far.
constexpr std::size_t kLongestFile = 16 * 1024 * 1024;

constexpr char kPerCall[] = " (written for each call)";

std::string WriteAgain(const NodeContext& node) {
  // The advice follows the scope: a file made for each call has to be mended at the program that
  // writes it, a lasting one at the BBS or in the configured directory.
  return node.scope.callerFilesPerCall
             ? "see what writes it for each call"
             : "write it again from the BBS, or mend " + node.Where(kSystemDir);
}

void CheckCallerRecord(const NodeContext& node) {
  const std::string path = node.FileIn(kSystemDir, "EXITINFO.BBS");
  std::string why;
  const auto bytes = ReadFileBytes(path, kLongestFile, why);
  if (!bytes) {
    // Only a file that is really absent is excused by the scope. One that exists and cannot be
    // read remains a fault, even when it is written for each call.
    if (node.scope.callerFilesPerCall && ::access(path.c_str(), F_OK) != 0) {
      node.Good(path, std::string("the caller record is missing") + kPerCall);
    } else {
      node.Bad(path, "the caller record cannot be read (" + why + ")", WriteAgain(node));
    }
    return;
  }
  // The bytes are viewed as unsigned so that a length byte above 127 does not turn negative. The
  // span only points into `bytes`, which must outlive it.
  const std::span<const std::uint8_t> record(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
  if (const auto fault = CallerRecordFault(record)) {
    node.Bad(path, "the door refuses the caller record: " + *fault, WriteAgain(node));
  } else {
    node.Good(path, "the caller record, " + std::to_string(bytes->size()) + " bytes");
  }
}

// The COM entry of the drop file's port, for a caller on a line.
void CheckLine(const NodeContext& node, const std::string& dropPath, const std::string& port,
               const std::string& settings) {
  // A speed beginning with 0, as in "0,N,8,1", marks a local caller, and the COM entry is then not
  // looked at.
  if (!settings.empty() && settings.front() == '0') {
    node.Good(node.doorDir, "a local caller: the door opens no line");
    return;
  }
  const auto request = platform::ParseOpenRequest(port + ":" + settings + ",rs,ds,RB5000");
  if (!request) {
    node.Bad(dropPath,
             "the door cannot serve the line \"" + port + ":" + settings + "\" (lines 4 and 5)",
             "give COM1 or COM2 on line 4 and a standard speed (19200 BAUD) on line 5");
    return;
  }
  const std::string entry = node.doorDir + "/COM" + std::to_string(request->port);
  // Whatever stands there now (a link a call left behind) is replaced by the
  // next call's own.
  if (node.scope.comLinkedPerCall) {
    node.Good(entry, "linked to the caller's line for each call");
    return;
  }
  struct stat info {};
  // `lstat` looks at the entry itself, so a link whose target is gone still counts as present and
  // is judged further down. Only a true absence leads to the serial devices.
  if (::lstat(entry.c_str(), &info) != 0) {
    const std::string device = request->port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
    // A missing entry is no fault as long as the port's own device exists as a character device.
    if (::stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
      node.Good(entry, "missing: the door opens " + device);
    } else {
      node.Bad(entry, "missing, and so is " + device + ": the door has no line to the caller",
               "link it to the caller's line (ln -s /dev/ttyUSB0 " + entry +
                   "), or serve the node through taviron-telnetd or taviron-bridge");
    }
    return;
  }
  // Here `stat` follows the link, so a dangling one fails, as does an entry that leads to a
  // regular file or a directory.
  if (::stat(entry.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
    node.Bad(entry, "names no terminal or serial device",
             "remove it (taviron-telnetd and taviron-bridge link it for each call), or link it "
             "to the caller's line");
  } else if (const auto denied = AccessDenied(entry, R_OK | W_OK)) {
    // The line carries data both ways, so the right to read alone is not enough.
    node.Bad(entry, "the line cannot be opened (" + *denied + ")",
             "give the door's user the right to read and write the device");
  } else {
    node.Good(entry, "the caller's line");
  }
}

void CheckDropFile(const NodeContext& node) {
  const std::string name = DropFileName(node.values[kNodeNumber]);
  const std::string path = node.FileIn(kSystemDir, name);
  std::string why;
  // These bytes only show whether the file can be read, and why not. The content that is judged
  // comes from the line reader below.
  const auto bytes = ReadFileBytes(path, kLongestFile, why);
  if (!bytes) {
    if (node.scope.callerFilesPerCall && ::access(path.c_str(), F_OK) != 0) {
      node.Good(path, std::string("the drop file is missing") + kPerCall);
    } else {
      node.Bad(path, "the drop file cannot be read (" + why + ")",
               WriteAgain(node) + " (the node number is on " + node.Where(kNodeNumber) + ")");
    }
    return;
  }
  // The door's own line reader.
  platform::linux_host::LinuxFileSystem files(node.resolver);
  auto reader = files.OpenText(node.DosDir(kSystemDir) + "\\" + name);
  std::vector<std::string> lines;
  // Reading stops at the twelfth line or at the end of the file. If the reader could not be
  // opened, the list stays empty and DropFileFault reports 0 lines.
  while (reader && lines.size() < kDropFileLines) {
    auto line = reader->ReadLine();
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  if (const auto fault = DropFileFault(lines)) {
    node.Bad(path, "the door refuses the drop file: " + *fault, WriteAgain(node));
    return;
  }
  // The value is there, because DropFileFault tested LineSettings on the same line and would have
  // returned a fault above. This order must be kept.
  const std::string settings = *LineSettings(lines[4]);
  node.Good(path,
            "the drop file, speed " + settings.substr(0, settings.find(',')) + " on " + lines[3]);
  CheckLine(node, path, lines[3], settings);
}

void CheckAreaDirectories(const NodeContext& node, const std::vector<areas_file::Area>& areas) {
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const areas_file::Area& area = areas[i];
    const std::string dosPath = WithoutTrailingBackslash(std::string(platform::Trim(area.path)));
    const std::string path = node.resolver.Resolve(dosPath);
    std::string name;
    // The name is stored in code page 437 and converted byte by byte for the UTF-8 output. The
    // unsigned cast keeps bytes above 127 from becoming negative.
    for (const char byte : platform::Trim(area.name))
      name += platform::linux_host::Cp437ToUtf8(static_cast<std::uint8_t>(byte));
    const std::string label =
        "the directory of area " + std::to_string(i + 1) + " \"" + name + "\"";
    struct stat info {};
    // A path that exists but is no directory is reported in the same way as a missing one.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      node.Bad(path, label + " is missing: its files cannot be offered",
               "make it, or mend the area's directory and write the list again with "
               "taviron-areas");
    } else if (const auto denied = AccessDenied(path, R_OK | X_OK)) {
      node.Bad(path, label + " cannot be read (" + *denied + ")",
               "give the door's user the right to read it");
    } else {
      node.Good(path, label);
    }
  }
}

void CheckAreaList(const NodeContext& node) {
  const std::string path = node.FileIn(kSystemDir, "FLSEARCH.BBS");
  std::string why;
  const auto bytes = ReadFileBytes(path, kLongestFile, why);
  if (!bytes) {
    node.Bad(path, "the area list cannot be read (" + why + "): the caller is offered no areas",
             "write it with taviron-areas");
    return;
  }
  const auto decoded = areas_file::DecodeAreas(*bytes);
  std::vector<std::string> faults;
  // Faults are gathered from the single records, from the comparison of their counts and from the
  // decoder's stop, so one run names them all. Records are numbered from 1 in the messages, from 0
  // in the code.
  for (std::size_t i = 0; i < decoded.records.size(); ++i) {
    if (const auto problem = areas_file::AreaProblem(decoded.records[i]))
      faults.push_back("record " + std::to_string(i + 1) + ": " + *problem);
  }
  for (const auto& problem : areas_file::AreaCountProblems(decoded.records))
    faults.push_back("record " + std::to_string(problem.index + 1) + ": " + problem.reason);
  if (decoded.stop) faults.push_back(*decoded.stop);
  // The good finding appears only without any fault; otherwise each fault becomes a finding of its
  // own.
  if (faults.empty()) {
    node.Good(path, "the area list, " + std::to_string(decoded.records.size()) + " areas");
  }
  for (const std::string& fault : faults) {
    node.Bad(path, "the area list: " + fault, "write it again with taviron-areas");
  }
  // Runs even when the list has faults, so the directories of the records that were decoded are
  // reported as well. After an unreadable list this point is not reached.
  CheckAreaDirectories(node, decoded.records);
}

void CheckLimits(const NodeContext& node) {
  const std::string path = node.FileIn(kSystemDir, "LIMITS.BBS");
  std::string why;
  const auto bytes = ReadFileBytes(path, kLongestFile, why);
  if (!bytes) {
    node.Bad(path,
             "the ratio factors cannot be read (" + why + "): downloads are checked without them",
             "write it with taviron-areas");
    return;
  }
  const auto decoded = areas_file::DecodeLimits(*bytes);
  std::vector<std::string> faults;
  // Faults in the order of the records come first, then the reason decoding stopped, if there is
  // one. Both share the same mend.
  for (const auto& problem : areas_file::LimitsOrderProblems(decoded.records))
    faults.push_back("record " + std::to_string(problem.index + 1) + ": " + problem.reason);
  if (decoded.stop) faults.push_back(*decoded.stop);
  if (faults.empty()) {
    node.Good(path, "the ratio factors, " + std::to_string(decoded.records.size()) + " levels");
  }
  for (const std::string& fault : faults) {
    node.Bad(path, "the ratio factors: " + fault, "write them again with taviron-areas");
  }
}

}  // namespace

void CheckCallerFiles(const NodeContext& node) {
  // Neither check depends on the other's result, so a bad caller record does not hide a fault in
  // the drop file.
  CheckCallerRecord(node);
  CheckDropFile(node);
}

void CheckAreaFiles(const NodeContext& node) {
  // The limits are checked even when the area list cannot be read.
  CheckAreaList(node);
  CheckLimits(node);
}

}  // namespace taviron::node_check
