// Text files on the host read through the file system's reader: line ends at
// the edges of its 64 KiB reads, a file shortened while it is read, and the
// files it refuses to open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "layers/platform/dos_path.h"
#include "layers/platform/fake/chunked_text_reader.h"
#include "layers/platform/linux/files/linux_files.h"
#include "tests/support/temp_dir.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using fake::LinesOfText;

constexpr std::size_t kRead = 64 * 1024;

class HostTextFile : public ::testing::Test {
 protected:
  HostTextFile() : temp_("text"), resolver_(temp_.Path().string()), files_(resolver_) {}

  void Put(const std::string& bytes) {
    std::ofstream(temp_.Path() / "LOG.TXT", std::ios::binary) << bytes;
  }
  std::unique_ptr<TextReader> Open() { return files_.OpenText("LOG.TXT"); }

  fixtures::TempDir temp_;
  DosPathResolver resolver_;
  LinuxFileSystem files_;
};

// Short lines, then the given bytes placed so that they end at `end`.
std::string EndingAt(std::size_t end, const std::string& tail) {
  std::string text;
  while (text.size() + 10 <= end - tail.size()) text += "line \r\n";
  text += std::string(end - tail.size() - text.size(), 'x');
  return text + tail;
}

TEST_F(HostTextFile, LinesAroundTheEdgesOfItsReads) {
  const std::string texts[] = {
      "",
      EndingAt(kRead, "\r\n") + "next",          // the line end the last byte of a read
      EndingAt(kRead, "\r") + "\nnext\r\n",      // CR and LF in two reads
      EndingAt(kRead + 1, "\n"),                 // the line end the first byte of a read
      EndingAt(kRead - 1, "\r\n") + "x",         // one byte after the line end
      EndingAt(2 * kRead, "") + "tail",          // a line across a read, no final end
      std::string(3 * kRead + 5, 'y') + "\r\n",  // a line longer than two reads
  };
  for (const std::string& text : texts) {
    const Lines expected = LinesOfText(text);
    Put(text);
    auto reader = Open();
    ASSERT_NE(reader, nullptr);
    Lines lines;
    while (auto line = reader->ReadLine()) lines.push_back(*line);
    EXPECT_EQ(lines, expected) << text.size() << " bytes";
    EXPECT_EQ(Open()->SkipLines(UINT64_MAX), expected.size()) << text.size() << " bytes";
    // The line after each of the first lines passed over.
    for (std::size_t k : {expected.size() / 2, expected.size() - (expected.empty() ? 0 : 1)}) {
      auto skipper = Open();
      ASSERT_EQ(skipper->SkipLines(k), k);
      std::string_view line;
      if (k < expected.size()) {
        ASSERT_TRUE(skipper->ReadLineView(line)) << k;
        EXPECT_EQ(line, expected[k]) << text.size() << " bytes, line " << k;
      } else {
        EXPECT_FALSE(skipper->ReadLineView(line));
      }
    }
  }
}

// The door reads the log after the transfer program is done, but nothing
// stops another program from cutting the file short meanwhile: the reader
// then ends where the file now ends, with whole lines only where it has them.
TEST_F(HostTextFile, AFileShortenedWhileReadEndsWhereTheFileNowEnds) {
  std::string text;
  for (int i = 0; text.size() < 4 * kRead; ++i) text += "  line " + std::to_string(i) + "\r\n";
  for (std::size_t cut : {std::size_t{0}, kRead / 2, kRead + 1000, 3 * kRead}) {
    Put(text);
    auto reader = Open();
    ASSERT_NE(reader, nullptr);
    Lines lines;
    lines.push_back(*reader->ReadLine());  // the first read is done
    fs::resize_file(temp_.Path() / "LOG.TXT", cut);
    while (auto line = reader->ReadLine()) lines.push_back(*line);
    // What the first read had, or what the file holds now where that is more.
    EXPECT_EQ(lines, LinesOfText(std::string_view(text).substr(0, std::max(cut, kRead))))
        << "cut to " << cut;
  }
}

TEST_F(HostTextFile, OnlyPlainFilesAreOpened) {
  ASSERT_EQ(::mkfifo((temp_.Path() / "FIFO.LOG").c_str(), 0600), 0);
  EXPECT_EQ(files_.OpenText("FIFO.LOG"), nullptr);  // and the open did not wait for a writer
  fs::create_directory(temp_.Path() / "DIR.LOG");
  EXPECT_EQ(files_.OpenText("DIR.LOG"), nullptr);
  fs::create_symlink("/dev/null", temp_.Path() / "NULL.LOG");
  EXPECT_EQ(files_.OpenText("NULL.LOG"), nullptr);
  Put("");
  auto empty = Open();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->SkipLines(UINT64_MAX), 0u);
  EXPECT_EQ(empty->ReadLine(), std::nullopt);
}

}  // namespace
}  // namespace taviron::platform::linux_host
