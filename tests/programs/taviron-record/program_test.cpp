// The built taviron-record on sample boards: the fields given are the fields
// the record and the drop file hold (read back by the bridge's decoder, the
// door's own reader of host records, and by --show); --carry takes the four
// counters of the record already there; every refusal names what is wrong,
// with the path and the system's reason for a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layers/door_files/door_files.h"
#include "tests/support/e2e/sample_bbs.h"

namespace {

namespace fs = std::filesystem;
namespace door_files = taviron::door_files;
using taviron::e2e::FileBytes;
using taviron::e2e::SampleBbs;

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the built taviron-record with `args` (already quoted for the shell).
Outcome Record(const SampleBbs& bbs, const std::string& args) {
  const fs::path program = taviron::e2e::BuildDirectory() / "taviron-record";
  const fs::path out = bbs.Root() / "record.out", err = bbs.Root() / "record.err";
  const std::string command = "cd '" + bbs.Door().string() + "' && '" + program.string() + "' " +
                              args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileBytes(out), FileBytes(err)};
}

door_files::HostCall Decoded(const SampleBbs& bbs) {
  const std::string bytes = bbs.Read("BBS/EXITINFO.BBS");
  door_files::HostCall call;
  std::string error;
  EXPECT_TRUE(door_files::DecodeHostRecord({bytes.begin(), bytes.end()}, call, error)) << error;
  return call;
}

TEST(RecordWriter, WritesEveryNamedFieldIntoTheRecordAndTheDropFile) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const Outcome wrote =
      Record(bbs,
             "--name 'Åsa Öberg Lind' --city 'Göteborg' --level 20 --flags A1,d8,B2 "
             "--uploads 3 --downloads 4 --upload-kb 500 --download-kb 65535 --today-kb 12 "
             "--daily-limit 900 --minutes 45 --speed 2400 --no-ansi --chat --sysop 'Nils Sysop' .");
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  EXPECT_EQ(wrote.out, "wrote " + (bbs.Door() / "drive_c/BBS/EXITINFO.BBS").string() + " and " +
                           (bbs.Door() / "drive_c/BBS/DORINFO1.DEF").string() + "\n");
  const door_files::HostCall call = Decoded(bbs);
  // Code page 437: Å 0x8F, Ö 0x99, ö 0x94.
  EXPECT_EQ(call.userName,
            "\x8Fsa \x99"
            "berg Lind");
  EXPECT_EQ(call.city, "G\x94teborg");
  EXPECT_EQ(call.securityLevel, 20);
  EXPECT_EQ(call.flags, (std::array<std::uint8_t, 4>{0x01, 0x02, 0x00, 0x80}));
  EXPECT_EQ(call.counters, (door_files::Counters{3, 4, 500, 65535}));
  EXPECT_EQ(call.todayKB, 12);
  EXPECT_EQ(call.dailyLimitKB, 900);
  EXPECT_FALSE(call.ansi);
  EXPECT_TRUE(call.wantsChat);
  EXPECT_EQ(bbs.Read("BBS/EXITINFO.BBS").size(), door_files::kRecordSize);
  EXPECT_EQ(bbs.Read("BBS/DORINFO1.DEF"),
            "Sample Board BBS\r\nNils\r\nSysop\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\n"
            "\x8Fsa\r\n\x99"
            "berg Lind\r\nG\x94teborg\r\n0\r\n20\r\n45\r\n");

  const Outcome shown = Record(bbs, "--show drive_c/BBS/EXITINFO.BBS");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "name: Åsa Öberg Lind\ncity: Göteborg\nlevel: 20\nflags: A1,B2,D8\nansi: no\n"
            "uploads: 3\ndownloads: 4\nupload-kb: 500\ndownload-kb: 65535\ntoday-kb: 12\n"
            "daily-limit: 900\nchat: yes\n");
}

// What is left out: no flags, ANSI on, no daily limit (0 or none: the
// field's largest), the speed the door serves at most; --local: COM0, 0.
TEST(RecordWriter, FieldsLeftOutAndTheTwoKindsOfLine) {
  struct Case {
    const char* args;
    const char* lineFour;
    const char* lineFive;
    std::uint16_t dailyLimit;
  };
  const Case cases[] = {
      {"", "COM1", "19200 BAUD,N,8,1", 65535},
      {"--daily-limit 0 --speed 115200", "COM1", "19200 BAUD,N,8,1", 65535},
      {"--speed 9600", "COM1", "9600 BAUD,N,8,1", 65535},
      {"--local --daily-limit 1", "COM0", "0 BAUD,N,8,1", 1},
  };
  for (const Case& c : cases) {
    SampleBbs bbs(SampleBbs::Mode::Remote);
    const Outcome wrote =
        Record(bbs, std::string("--name Guest --level 0 --minutes -5 ") + c.args + " .");
    ASSERT_EQ(wrote.status, 0) << c.args << ": " << wrote.err;
    const door_files::HostCall call = Decoded(bbs);
    EXPECT_EQ(call.userName, "Guest");
    EXPECT_EQ(call.city, "");
    EXPECT_EQ(call.flags, (std::array<std::uint8_t, 4>{}));
    EXPECT_TRUE(call.ansi);
    EXPECT_EQ(call.counters, door_files::Counters{});
    EXPECT_EQ(call.dailyLimitKB, c.dailyLimit) << c.args;
    EXPECT_EQ(bbs.Read("BBS/DORINFO1.DEF"), std::string("Sample Board BBS\r\n\r\n\r\n") +
                                                c.lineFour + "\r\n" + c.lineFive +
                                                "\r\n0\r\nGuest\r\n\r\n\r\n1\r\n0\r\n-5\r\n")
        << c.args;
  }
}

// The sample's record stands for the node's last call (8, 12, 420, 310).
TEST(RecordWriter, CarryTakesTheCountersNotGivenFromTheRecordThere) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  ASSERT_EQ(Decoded(bbs).counters, (door_files::Counters{8, 12, 420, 310}));
  const Outcome carried =
      Record(bbs, "--carry --downloads 2 --name 'Guest 1' --level 10 --minutes 60 .");
  ASSERT_EQ(carried.status, 0) << carried.err;
  EXPECT_EQ(Decoded(bbs).counters, (door_files::Counters{8, 2, 420, 310}));
  EXPECT_EQ(Decoded(bbs).userName, "Guest 1");
  EXPECT_EQ(Decoded(bbs).todayKB, 0);

  // Without --carry the counters start again; without a record, --carry too.
  ASSERT_EQ(Record(bbs, "--name G --level 10 --minutes 60 .").status, 0);
  EXPECT_EQ(Decoded(bbs).counters, door_files::Counters{});
  fs::remove(bbs.DriveC() / "BBS/EXITINFO.BBS");
  ASSERT_EQ(Record(bbs, "--carry --uploads 1 --name G --level 10 --minutes 60 .").status, 0);
  EXPECT_EQ(Decoded(bbs).counters, (door_files::Counters{1, 0, 0, 0}));
}

// A wrong command line: exit 2, the first line says what, the usage follows.
TEST(RecordWriter, RefusesFieldsOutOfShapeByName) {
  struct Case {
    const char* args;
    const char* said;
  };
  const Case cases[] = {
      {"--level 1 --minutes 1 .", "--name is needed"},
      {"--name G --minutes 1 .", "--level is needed"},
      {"--name G --level 1 .", "--minutes is needed"},
      {"--name G --level 1 --minutes 1", "one DOOR_DIR is needed"},
      {"--name G --level 65536 --minutes 1 .",
       "--level takes a whole number from 0 to 65535, not \"65536\""},
      {"--name G --level 1 --minutes 32768 .",
       "--minutes takes a whole number from -32768 to 32767, not \"32768\""},
      {"--name G --level 1 --minutes=-32769 .",
       "--minutes takes a whole number from -32768 to 32767, not \"-32769\""},
      {"--name G --level 1 --minutes 1 --speed 0 .",
       "--speed takes a whole number from 1 to 4294967295, not \"0\""},
      {"--name G --level 1 --minutes 1 --uploads x .",
       "--uploads takes a whole number from 0 to 65535, not \"x\""},
      {"--name G --level 1 --minutes 1 --flags A9 .",
       "--flags: the flag \"A9\" is not one of A1 to D8 (sets A to D, flags 1 to 8)"},
      {"--name G --level 1 --minutes 1 --flags A1,a1 .", "--flags: the flag a1 is given twice"},
      {"--name 123456789012345678901234567890123456 --level 1 --minutes 1 .",
       "--name has 36 characters; the record holds 35"},
      {"--name 'Euro €' --level 1 --minutes 1 .", "--name holds a character the PC cannot show"},
      {"--name \"$(printf 'a\\tb')\" --level 1 --minutes 1 .",
       "--name holds a character that is a control byte on the PC"},
      // The PC shows byte 21 as the section sign: still a control byte on the line.
      {"--city 'Art. 5 §' --name G --level 1 --minutes 1 .",
       "--city holds a character that is a control byte on the PC"},
      {"--name \"$(printf '\\377')\" --level 1 --minutes 1 .", "--name is not valid UTF-8"},
      {"--name G --level 1 --minutes 1 --local --speed 2400 .",
       "--local and --speed are two different lines"},
      {"--show . --name G", "--show takes one PATH and nothing else"},
  };
  for (const Case& c : cases) {
    SampleBbs bbs(SampleBbs::Mode::Remote);
    const std::string before = bbs.Read("BBS/EXITINFO.BBS");
    const Outcome refused = Record(bbs, c.args);
    EXPECT_EQ(refused.status, 2) << c.args;
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
              std::string("taviron-record: ") + c.said)
        << c.args;
    EXPECT_NE(refused.err.find("\nusage: taviron-record "), std::string::npos) << refused.err;
    EXPECT_EQ(bbs.Read("BBS/EXITINFO.BBS"), before) << c.args;
  }
}

// Files: the path and the system's reason, exit 1, nothing written.
TEST(RecordWriter, NamesTheFileAndTheReasonWhenOneCannotBeUsed) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const std::string record = (bbs.Door() / "drive_c/BBS/EXITINFO.BBS").string();
  EXPECT_EQ(Record(bbs, "--name G --level 1 --minutes 1 /no/such").err,
            "taviron-record: /no/such/TAVIRON.CFG: No such file or directory\n");
  EXPECT_EQ(Record(bbs, "--show /no/such/EXITINFO.BBS").err,
            "taviron-record: /no/such/EXITINFO.BBS: No such file or directory\n");

  // A record cut short: --show and --carry refuse it with what is wrong, and
  // --carry leaves it as it is.
  std::ofstream(bbs.DriveC() / "BBS/EXITINFO.BBS", std::ios::binary | std::ios::trunc)
      << std::string(300, '\0');
  const std::string shortRecord =
      "taviron-record: " + record + ": holds 300 bytes; the caller record has at least 453\n";
  const Outcome shown = Record(bbs, "--show .");
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, shortRecord);
  const Outcome carried = Record(bbs, "--carry --name G --level 1 --minutes 1 .");
  EXPECT_EQ(carried.status, 1);
  EXPECT_EQ(carried.err, shortRecord);
  EXPECT_EQ(bbs.Read("BBS/EXITINFO.BBS"), std::string(300, '\0'));
}

}  // namespace
