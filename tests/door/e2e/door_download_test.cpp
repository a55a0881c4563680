// A whole download with the built door: the caller picks an area and *.zip,
// passes the admission check, and the files travel by ZMODEM over COM1 to
// the caller's rz; the caller uploads one file in the same run. Afterwards
// the caller record holds the raised counters. The transfer program writes
// its log where line 6 of TAVIRON.CFG says, so the door tallies the run even
// when the sysop moved that log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/screen_checks.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kBlack = 0;
constexpr int kBrightBlue = 9;
constexpr int kYellow = 14;

std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::size_t LineCount(const std::string& text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Line 6 of TAVIRON.CFG: the sample's log, or one the sysop moved.
struct LogPlace {
  const char* name;
  const char* dosPath;      // written into line 6 when not the sample's
  const char* underDriveC;  // the same file on drive C:
};

void PrintTo(const LogPlace& place, std::ostream* out) {
  *out << place.name;
}

class DoorDownload : public ::testing::TestWithParam<LogPlace> {};

// The sample's TAVIRON.CFG with line 6 naming `dosPath`.
void MoveTransferLog(const SampleBbs& bbs, const std::string& dosPath) {
  const fs::path config = bbs.Door() / "TAVIRON.CFG";
  std::string text = FileBytes(config);
  const std::string sample = "C:\\BIMODEM\\BIMODEM.LOG\r\n";
  const std::size_t at = text.find(sample);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, sample.size(), dosPath + "\r\n");
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
}

TEST_P(DoorDownload, SelectedZipFilesReachTheCallerAndTheCountersRise) {
  const LogPlace& place = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const std::string sampleLog = bbs.Read("BIMODEM/BIMODEM.LOG");
  if (std::string(place.underDriveC) != "BIMODEM/BIMODEM.LOG") {
    ASSERT_NO_FATAL_FAILURE(MoveTransferLog(bbs, place.dosPath));
  }
  const fs::path area = bbs.DriveC() / "FILES" / "COMM";
  std::vector<fs::path> zips;
  std::uintmax_t zipBytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(area)) {
    if (entry.path().extension() == ".ZIP") {
      zips.push_back(entry.path());
      zipBytes += entry.file_size();
    }
  }
  std::sort(zips.begin(), zips.end());
  ASSERT_EQ(zips.size(), 3u);
  const fs::path downloads = bbs.Root() / "caller-downloads";
  const fs::path upload = bbs.Root() / "caller-uploads" / "CALLER.TXT";
  fs::create_directories(downloads);
  fs::create_directories(upload.parent_path());
  const std::string uploadBytes(2500, 'u');
  std::ofstream(upload, std::ios::binary) << uploadBytes;
  const std::string recordBefore = bbs.Read("BBS/EXITINFO.BBS");
  const std::string logBefore = bbs.Read(place.underDriveC);

  LineSession session(bbs, true);
  CallerTerminal& caller = session.Caller();
  const VtermScreen& screen = caller.Screen();
  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << screen.Dump();

  // Item 1: the areas this caller may use, then the area and the pattern.
  caller.Type("1");
  ASSERT_TRUE(session.WaitForCaller("Select area to download from:")) << screen.Dump();
  ASSERT_TRUE(session.WaitForLocal("Select area to download from:")) << session.Local().Dump();
  for (const char* listed : {"1      Communication programs and protocols",
                             "2      Games and amusements", "4      Members' area (flag A1)",
                             "6      Text files \u00ab news, rules, BBS lists \u00bb"}) {
    EXPECT_TRUE(screen.Shows(listed)) << listed << "\n" << screen.Dump();
    EXPECT_TRUE(session.Local().Shows(listed)) << listed << "\n" << session.Local().Dump();
  }
  EXPECT_FALSE(screen.Shows("Sysop's private files")) << screen.Dump();
  EXPECT_FALSE(screen.Shows("Beta test area")) << screen.Dump();
  ASSERT_TRUE(session.CallerTypes("1\r"));
  ASSERT_TRUE(session.WaitForCaller("Press Enter on an empty line to save files."))
      << screen.Dump();
  ASSERT_TRUE(session.CallerTypes("*.zip\r"));
  const std::string total = std::to_string(zipBytes);
  ASSERT_TRUE(session.WaitUntil([&] {
    const auto found = screen.Find("*.ZIP");
    return found && screen.Text(found->row, 22, static_cast<int>(total.size())) == total;
  })) << screen.Dump();
  const Position entry = *screen.Find("*.ZIP");
  EXPECT_EQ(entry.column, 4);
  EXPECT_TRUE(ShowsAt(screen, entry.row, 22, total, kBrightBlue, kBlack));
  ASSERT_TRUE(session.CallerTypes("\r"));
  ASSERT_TRUE(session.WaitForCaller("SELECT THINGS TO DO:")) << screen.Dump();

  // Item 2: each file with its size, the estimate and the confirmation.
  caller.Type("2");
  ASSERT_TRUE(session.WaitForCaller("to Logoff after Download!")) << screen.Dump();
  for (const fs::path& zip : zips) {
    const std::string name = zip.filename().string();
    const auto found = screen.Find(name);
    ASSERT_TRUE(found) << name << "\n" << screen.Dump();
    const std::string size = std::to_string(fs::file_size(zip));
    EXPECT_EQ(screen.Text(found->row, 1, 28),
              name + std::string(15 - name.size(), ' ') + RightAligned(size, 13));
    EXPECT_TRUE(ShowsAt(screen, found->row, 1, name, kYellow, kBlack));
  }
  EXPECT_TRUE(screen.Shows("The download will take:")) << screen.Dump();
  EXPECT_FALSE(screen.Shows("NOT allowed")) << screen.Dump();

  caller.ReceiveInto(downloads);
  caller.OfferUploads({upload});
  caller.Type("\r");
  // One batch carries every download, then the caller uploads.
  ASSERT_TRUE(session.WaitUntil([&] { return caller.Runs().size() == 2 && !caller.PeerActive(); },
                                std::chrono::seconds(90)))
      << caller.Runs().size() << " transfers\n"
      << session.Local().Dump();
  ASSERT_TRUE(session.WaitForCaller("SELECT THINGS TO DO:")) << screen.Dump();
  EXPECT_NE(caller.Received().find("Start BiModem at your side now..."), std::string::npos);
  for (const PeerRun& run : caller.Runs()) EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(caller.Runs()[0].download);
  EXPECT_FALSE(caller.Runs()[1].download);

  for (const fs::path& zip : zips) {
    EXPECT_EQ(FileBytes(downloads / zip.filename()), FileBytes(zip)) << zip;
  }
  EXPECT_EQ(bbs.Read("BBS/UPLOADS/CALLER.TXT"), uploadBytes);
  EXPECT_FALSE(fs::exists(bbs.DriveC() / "BBS" / "WORK" / "TRLIST.TMP"));
  const std::string log = bbs.Read(place.underDriveC);
  EXPECT_EQ(log.substr(0, logBefore.size()), logBefore);
  EXPECT_EQ(LineCount(log), LineCount(logBefore) + zips.size() + 1) << log;
  if (std::string(place.underDriveC) != "BIMODEM/BIMODEM.LOG") {
    EXPECT_EQ(bbs.Read("BIMODEM/BIMODEM.LOG"), sampleLog)
        << "the program's own default was written";
  }

  // The sample caller had 8 uploads of 420 KB and 12 downloads of 310 KB.
  const auto uploadKb = static_cast<std::uint16_t>(420 + uploadBytes.size() / 1000);
  const auto downloadKb = static_cast<std::uint16_t>(310 + zipBytes / 1000);
  EXPECT_EQ(bbs.CallerWord(377), 9);
  EXPECT_EQ(bbs.CallerWord(379), 12 + zips.size());
  EXPECT_EQ(bbs.CallerWord(381), uploadKb);
  EXPECT_EQ(bbs.CallerWord(383), downloadKb);
  std::string record = bbs.Read("BBS/EXITINFO.BBS");
  ASSERT_EQ(record.size(), recordBefore.size());
  record.replace(377, 8, recordBefore, 377, 8);
  EXPECT_EQ(record, recordBefore) << "bytes outside offsets 377 to 384 changed";

  // The sysop's status line shows the new totals.
  session.TypeLocal(kLocalF1);
  const std::string counters = "UpLoad Kb: " + std::to_string(uploadKb);
  ASSERT_TRUE(session.WaitUntil([&] { return session.Local().Text(25, 1, 14) == counters; }))
      << session.Local().Dump();
  EXPECT_EQ(session.Local().Text(25, 20, 16), "DownLoad Kb: " + std::to_string(downloadKb));
  EXPECT_EQ(session.Local().Text(25, 60, 16), "Download Tms: " + std::to_string(12 + zips.size()));

  // And the caller sees them on the statistics page.
  caller.Type("5");
  ASSERT_TRUE(session.WaitForCaller("Press <ENTER> to continue.")) << screen.Dump();
  ASSERT_TRUE(session.WaitForLocal("Press <ENTER> to continue.")) << session.Local().Dump();
  for (const VtermScreen* shown : {&screen, static_cast<const VtermScreen*>(&session.Local())}) {
    EXPECT_EQ(shown->Find("Statistics on Sample Board BBS").value_or(Position{0, 0}).row, 1)
        << shown->Dump();
    const std::string uploads = "Uploads in Times       : 9 ";
    const std::string kilobytes = "Downloads in KiloBytes : " + std::to_string(downloadKb) + " ";
    EXPECT_EQ(shown->Text(7, 1, CharacterCount(uploads)), uploads);
    EXPECT_EQ(shown->Text(11, 1, CharacterCount(kilobytes)), kilobytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TransferLog, DoorDownload,
    ::testing::Values(LogPlace{"SampleLog", "C:\\BIMODEM\\BIMODEM.LOG", "BIMODEM/BIMODEM.LOG"},
                      LogPlace{"MovedLog", "C:\\BBS\\TRANSFER.LOG", "BBS/TRANSFER.LOG"}),
    [](const ::testing::TestParamInfo<LogPlace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace taviron::e2e
