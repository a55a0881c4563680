// The buffered text reader against the plain split of the same bytes, with
// buffers and reads small enough that every line end falls on a block edge,
// a refill or a CR LF cut in two somewhere, and with reads that fail.
#include "layers/platform/buffered_text_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layers/platform/fake/chunked_text_reader.h"

namespace taviron::platform {
namespace {

using fake::ChunkedTextReader;
using fake::LinesOfText;
using Lines = std::vector<std::string>;

// EdgeTexts whose line ends sit around the 64-byte blocks and the buffer's edges.
std::vector<std::string> EdgeTexts() {
  std::vector<std::string> texts = {
      "",
      "\n",
      "\r\n\r\n",
      "a",
      "a\n",
      "one\r\ntwo",
      "last\r",                      // a CR without its LF stays in the line
      "a\rb\r\n",                    // a lone CR is part of the line
      std::string("a\0b\n\0\n", 6),  // NUL bytes are bytes like any other
      std::string(300, 'x'),         // a long last line without an end
  };
  for (std::size_t length : {62, 63, 64, 65, 127, 128}) {
    texts.push_back(std::string(length, 'a') + "\r\n" + std::string(length, 'b') + "\nend");
    texts.push_back(std::string(length, 'c') + "\n");
  }
  std::string many;  // a hundred short lines of every length from 0 to 9
  for (int i = 0; i < 100; ++i) many += std::string(static_cast<std::size_t>(i % 10), 'm') + "\r\n";
  texts.push_back(many);
  return texts;
}

struct ReaderSetting {
  std::size_t capacity;
  std::vector<std::size_t> chunks;
};

const ReaderSetting kSettings[] = {
    {1, {}}, {2, {}}, {3, {1, 2}}, {63, {}}, {64, {}}, {65, {7, 64, 1}}, {100, {}}, {65536, {}},
};

std::string SettingName(const std::string& text, const ReaderSetting& setting) {
  return "text of " + std::to_string(text.size()) + " bytes, buffer " +
         std::to_string(setting.capacity);
}

TEST(BufferedTextReader, EveryWayOfReadingGivesThePlainSplit) {
  for (const std::string& text : EdgeTexts()) {
    const Lines expected = LinesOfText(text);
    for (const ReaderSetting& setting : kSettings) {
      const std::string what = SettingName(text, setting);
      {
        ChunkedTextReader reader(text, setting.capacity, setting.chunks);
        Lines lines;
        while (auto line = reader.ReadLine()) lines.push_back(*line);
        EXPECT_EQ(lines, expected) << "ReadLine, " << what;
        EXPECT_FALSE(reader.ReadLine()) << "after the end, " << what;
      }
      for (std::size_t most : {1u, 2u, 3u, 256u}) {
        ChunkedTextReader reader(text, setting.capacity, setting.chunks);
        Lines lines;
        std::string_view views[256];
        while (std::size_t count = reader.ReadLineViews(views, most)) {
          ASSERT_LE(count, most) << what;
          for (std::size_t i = 0; i < count; ++i) lines.emplace_back(views[i]);
        }
        EXPECT_EQ(lines, expected) << "ReadLineViews by " << most << ", " << what;
      }
      {
        ChunkedTextReader reader(text, setting.capacity, setting.chunks);
        EXPECT_EQ(reader.SkipLines(UINT64_MAX), expected.size()) << "SkipLines, " << what;
        EXPECT_EQ(reader.SkipLines(1), 0u) << what;
      }
      // Over the first k lines, then the rest read: each line where it was.
      for (std::size_t k = 0; k <= expected.size(); ++k) {
        ChunkedTextReader reader(text, setting.capacity, setting.chunks);
        ASSERT_EQ(reader.SkipLines(k), k) << what;
        Lines rest;
        std::string_view line;
        while (reader.ReadLineView(line)) {
          rest.emplace_back(line);
          if (reader.SkipLine()) rest.push_back("<skipped>");
        }
        Lines expectedRest;
        for (std::size_t i = k; i < expected.size(); ++i) {
          expectedRest.push_back((i - k) % 2 == 0 ? expected[i] : "<skipped>");
        }
        EXPECT_EQ(rest, expectedRest) << "over " << k << " lines, " << what;
      }
    }
  }
}

TEST(BufferedTextReader, AFailedReadEndsTheLinesWithTheLastComplete) {
  const std::string text = "first\r\nsecond\r\n" + std::string(200, 'x') + "\r\nlast";
  for (std::size_t failAt : std::vector<std::size_t>{0, 3, 7, 8, 100, 215, 217, text.size()}) {
    const Lines expected = LinesOfText(std::string_view(text).substr(0, failAt), true);
    for (const ReaderSetting& setting : kSettings) {
      const std::string what =
          SettingName(text, setting) + ", failing at " + std::to_string(failAt);
      ChunkedTextReader reader(text, setting.capacity, setting.chunks, failAt);
      Lines lines;
      while (auto line = reader.ReadLine()) lines.push_back(*line);
      EXPECT_EQ(lines, expected) << what;
      EXPECT_FALSE(reader.ReadLine()) << what;
      ChunkedTextReader skipper(text, setting.capacity, setting.chunks, failAt);
      EXPECT_EQ(skipper.SkipLines(UINT64_MAX), expected.size()) << what;
    }
  }
}

TEST(BufferedTextReader, ReadsInBuffersOfItsCapacity) {
  // 1 MB of lines in 64 KiB buffers: 16 reads and the one that finds the end.
  std::string text;
  while (text.size() < (1u << 20)) text += "  22-Dec-25S      1000 00:00:01 NAME.ZIP\r\n";
  text.resize(1u << 20);
  ChunkedTextReader reader(text, BufferedTextReader::kDefaultCapacity);
  EXPECT_EQ(reader.SkipLines(UINT64_MAX), LinesOfText(text).size());
  EXPECT_EQ(reader.Reads(), 17u);
}

}  // namespace
}  // namespace taviron::platform
