// Small builders for the BBS's files in the fake file system: TAVIRON.CFG,
// EXITINFO.BBS and DORINFO<n>.DEF, with sensible defaults so that a test only
// spells out the fields it is about.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/platform/fake/fake_machine.h"

namespace taviron::fixtures {

inline constexpr char kSystemDir[] = "C:\\BBS";
inline constexpr char kConfigPath[] = "TAVIRON.CFG";
inline constexpr char kExitInfoPath[] = "C:\\BBS\\EXITINFO.BBS";
inline constexpr char kDropFilePath[] = "C:\\BBS\\DORINFO1.DEF";

// Joins lines into a DOS text: each line followed by CR LF.
std::string DosText(const std::vector<std::string>& lines);

// ---- TAVIRON.CFG -----------------------------------------------------------

struct ConfigValues {
  std::string bbsName = "Test BBS";
  std::string unusedValue = "unused";
  std::string systemDir = "C:\\BBS";
  std::string workDir = "C:\\WORK";
  std::string biModemDir = "C:\\BIMODEM";
  std::string biModemLog = "C:\\BIMODEM\\BIMODEM.LOG";
  std::string nodeNumber = "1";
  std::string yellStart = "08:00";
  std::string yellEnd = "22:00";
};

// The nine values in file order.
std::vector<std::string> ConfigLines(const ConfigValues& values = {});
// Writes TAVIRON.CFG (nine lines, no comments).
void PutConfig(fake::FakeMachine& machine, const ConfigValues& values = {});

// ---- EXITINFO.BBS ----------------------------------------------------------

// Offsets of the fields the door uses.
namespace exitinfo {
inline constexpr std::size_t kNameLength = 241;
inline constexpr std::size_t kCityLength = 277;
inline constexpr std::size_t kAttributes = 360;
inline constexpr std::size_t kFlags = 361;  // sets 1 to 4 at 361 to 364
inline constexpr std::size_t kSecurity = 373;
inline constexpr std::size_t kUploads = 377;
inline constexpr std::size_t kDownloads = 379;
inline constexpr std::size_t kUploadKB = 381;
inline constexpr std::size_t kDownloadKB = 383;
inline constexpr std::size_t kTodayKB = 385;
inline constexpr std::size_t kDailyLimit = 451;
inline constexpr std::size_t kChatWish = 453;
}  // namespace exitinfo

struct CallerFields {
  std::string userName = "Test Caller";
  std::string city = "Testville";
  std::uint8_t attributes = 8;  // bit 3: ANSI graphics
  std::array<std::uint8_t, 4> flags{};
  std::uint16_t securityLevel = 100;
  std::uint16_t uploads = 0;
  std::uint16_t downloads = 0;
  std::uint16_t uploadKB = 0;
  std::uint16_t downloadKB = 0;
  std::uint16_t todayDownloadKB = 0;
  std::uint16_t dailyLimitKB = 1000;
  std::uint8_t chatWish = 0;
  // Whole length of the file; the fields that fall beyond it are cut off.
  std::size_t length = 1024;
};

// An EXITINFO.BBS image. Bytes the door does not use (and the unused tails of
// the name and city fields) hold a varying filler, so a stray write shows.
// The length bytes are the text lengths; patch the image to test others.
std::string ExitInfoBytes(const CallerFields& fields = {});
// Stores a little-endian 16-bit value in an image (growing it if needed).
void PutWord(std::string& image, std::size_t offset, std::uint16_t value);
std::uint16_t GetWord(const std::string& image, std::size_t offset);
// Writes C:\BBS\EXITINFO.BBS.
void PutExitInfo(fake::FakeMachine& machine, const CallerFields& fields = {});

// ---- DORINFO<n>.DEF --------------------------------------------------------

struct DropFileValues {
  std::string port = "COM1";
  std::string speedLine = "2400 BAUD,N,8,1";  // line 5
  std::string minutes = "60";                 // line 12
  // How many lines the file has (12 is complete; fewer cut it off).
  int lineCount = 13;
};

std::vector<std::string> DropFileLines(const DropFileValues& values = {});
// Writes C:\BBS\DORINFO1.DEF, or the file for another node.
void PutDropFile(fake::FakeMachine& machine, const DropFileValues& values = {},
                 const std::string& node = "1");

// A local-mode drop file (speed 0).
DropFileValues LocalDropFile();

// ---- A whole BBS -----------------------------------------------------------

struct Bbs {
  ConfigValues config;
  CallerFields caller;
  DropFileValues drop;
};

// Writes TAVIRON.CFG, EXITINFO.BBS and the drop file of node config.nodeNumber.
void PutBbs(fake::FakeMachine& machine, const Bbs& bbs = {});

}  // namespace taviron::fixtures
