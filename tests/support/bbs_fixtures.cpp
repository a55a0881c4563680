// Builders for the BBS's files used by the tests of several subsystems.
#include "tests/support/bbs_fixtures.h"

#include <algorithm>

namespace taviron::fixtures {

// Turns plain value structs into the bytes of the BBS's files and stores them in the fake
// machine's file system. The text files go from a struct to a list of lines and then through
// DosText, while the binary EXITINFO.BBS image is filled field by field at fixed offsets. PutBbs
// writes a matching set of files with paths taken from the configuration; PutExitInfo and
// PutDropFile use the fixed C:\BBS.
std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> ConfigLines(const ConfigValues& v) {
  return {v.bbsName,    v.unusedValue, v.systemDir, v.workDir, v.biModemDir,
          v.biModemLog, v.nodeNumber,  v.yellStart, v.yellEnd};
}

void PutConfig(fake::FakeMachine& machine, const ConfigValues& values) {
  machine.files.Put(kConfigPath, DosText(ConfigLines(values)));
}

void PutWord(std::string& image, std::size_t offset, std::uint16_t value) {
  // Both bytes must fit, so offset + 2 is the least size; a longer image keeps its length.
  if (image.size() < offset + 2) image.resize(offset + 2, '\0');
  // Low byte first: 1000 (0x03E8) is stored as E8 03.
  image[offset] = static_cast<char>(value & 0xFF);
  image[offset + 1] = static_cast<char>(value >> 8);
}

// Each char passes through uint8_t, since a signed char of 0x80 or more would count as negative in
// the sum. An offset whose two bytes are not both inside the image makes at() throw.
std::uint16_t GetWord(const std::string& image, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(image.at(offset)) +
                                    256 * static_cast<std::uint8_t>(image.at(offset + 1)));
}

namespace {

// Writes a length byte and then the characters, leaving the filler after them. Nothing here grows
// the image, so it must already reach past the text.
void PutText(std::string& image, std::size_t lengthOffset, const std::string& text) {
  image[lengthOffset] = static_cast<char>(text.size());
  std::copy(text.begin(), text.end(), image.begin() + static_cast<long>(lengthOffset) + 1);
}

}  // namespace

std::string ExitInfoBytes(const CallerFields& f) {
  namespace x = exitinfo;
  // Room for every field even when the file is cut shorter below.
  std::string image(std::max<std::size_t>(f.length, 512), '\0');
  // Must run before the fields are written, or it would overwrite them. The step of 7 gives 3, 10,
  // 17 and repeats only after 256 bytes.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  // At most 35 characters fill 242 to 276, right up to the city's length byte at 277.
  PutText(image, x::kNameLength, f.userName.substr(0, 35));
  PutText(image, x::kCityLength, f.city.substr(0, 25));
  image[x::kAttributes] = static_cast<char>(f.attributes);
  for (std::size_t s = 0; s < 4; ++s) image[x::kFlags + s] = static_cast<char>(f.flags[s]);
  PutWord(image, x::kSecurity, f.securityLevel);
  PutWord(image, x::kUploads, f.uploads);
  PutWord(image, x::kDownloads, f.downloads);
  PutWord(image, x::kUploadKB, f.uploadKB);
  PutWord(image, x::kDownloadKB, f.downloadKB);
  PutWord(image, x::kTodayKB, f.todayDownloadKB);
  PutWord(image, x::kDailyLimit, f.dailyLimitKB);
  image[x::kChatWish] = static_cast<char>(f.chatWish);
  // A cut may split a word: length 380 keeps the low byte of the downloads at 379 and drops the
  // high one.
  image.resize(f.length);
  return image;
}

void PutExitInfo(fake::FakeMachine& machine, const CallerFields& fields) {
  machine.files.Put(kExitInfoPath, ExitInfoBytes(fields));
}

std::vector<std::string> DropFileLines(const DropFileValues& v) {
  std::vector<std::string> lines = {"TEST BBS", "SYSOP",   "NAME",   v.port,      v.speedLine,
                                    "0",        "TEST",    "CALLER", "TESTVILLE", "1",
                                    "100",      v.minutes, "-1"};
  // Cuts or pads the 13 lines: 5 ends after the speed line, 15 adds two empty lines, and a
  // negative count gives an empty file.
  lines.resize(static_cast<std::size_t>(std::max(0, v.lineCount)), "");
  return lines;
}

void PutDropFile(fake::FakeMachine& machine, const DropFileValues& values,
                 const std::string& node) {
  machine.files.Put(std::string(kSystemDir) + "\\DORINFO" + node + ".DEF",
                    DosText(DropFileLines(values)));
}

DropFileValues LocalDropFile() {
  DropFileValues values;
  values.speedLine = "0 BAUD,N,8,1";
  return values;
}

void PutBbs(fake::FakeMachine& machine, const Bbs& bbs) {
  PutConfig(machine, bbs.config);
  std::string dir = bbs.config.systemDir;
  // The paths below add their own backslash, so "C:\BBS\" and "C:\BBS" give the same files.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  machine.files.Put(dir + "\\EXITINFO.BBS", ExitInfoBytes(bbs.caller));
  std::string node = bbs.config.nodeNumber;
  // Drops leading blanks, so " 1" names DORINFO1.DEF. For an all-blank number the search returns
  // npos, which min turns into the size, and the node becomes empty.
  node.erase(0, std::min(node.find_first_not_of(' '), node.size()));
  machine.files.Put(dir + "\\DORINFO" + node + ".DEF", DosText(DropFileLines(bbs.drop)));
}

}  // namespace taviron::fixtures
