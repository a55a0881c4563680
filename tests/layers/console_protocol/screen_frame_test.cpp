// Screen frames: a full frame and then only the changed rows bring a copy up
// to date, and malformed frames change nothing.
#include "layers/console_protocol/screen_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::console_protocol {
namespace {

// Encodes screen states as frames, applies them to a copy and compares the whole states, so cells,
// cursor and cursor shape are all checked. Sample fills the screen so that no two cells hold the
// same pair of character and attribute; a frame that swaps or shifts cells therefore cannot pass.
// A frame is a seven-byte head, then for each row sent its number and two bytes per column.
// Updates hold only differences, so they must be applied in order to a copy that equals the state
// they were made from.
ScreenState Sample() {
  ScreenState state;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      state.At(row, column) = {static_cast<std::uint8_t>((row * 7 + column) & 0xFF),
                               static_cast<std::uint8_t>((row + column * 3) & 0xFF)};
    }
  }
  state.cursorRow = 22;
  state.cursorColumn = 80;
  state.cursorVisible = false;
  state.shapeStart = 0;
  state.shapeEnd = 7;
  return state;
}

// The 32 foregrounds and 8 backgrounds make 256 pairs, one for each value of the byte. Foregrounds
// from 16 up are the blinking ones: 30 is 16 + 14, giving 0x80 and 0x0E, while background 1 with
// foreground 14 gives 0x10 and 0x0E.
TEST(ScreenFrame, AttributesHoldEveryColourAndBlink) {
  for (int foreground = 0; foreground < 32; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const std::uint8_t attribute = Attribute(foreground, background);
      EXPECT_EQ(ForegroundOf(attribute), foreground);
      EXPECT_EQ(BackgroundOf(attribute), background);
    }
  }
  EXPECT_EQ(Attribute(14, 1), 0x1E);
  EXPECT_EQ(Attribute(30, 0), 0x8E);  // yellow, blinking
}

TEST(ScreenFrame, FullFrameThenChangedRowsOnly) {
  const ScreenState door = Sample();
  // A null previous state asks for a full frame, which must bring even a fresh copy up to date.
  const std::string full = EncodeFrame(nullptr, door);
  EXPECT_EQ(full.size(), kFullFrameSize);
  ScreenState copy;
  ASSERT_TRUE(ApplyFrame(full, copy));
  EXPECT_EQ(copy, door);

  EXPECT_TRUE(EncodeFrame(&door, door).empty());  // nothing new: nothing sent

  ScreenState later = door;
  later.At(25, 1).character = 'S';
  later.At(3, 40).attribute = 0x4F;
  const std::string update = EncodeFrame(&door, later);
  // One changed cell sends its whole row: 7 + 2 * 161 = 329 bytes.
  EXPECT_EQ(update.size(), 7 + 2 * (1 + 2 * kColumns));
  ASSERT_TRUE(ApplyFrame(update, copy));
  EXPECT_EQ(copy, later);

  ScreenState moved = later;
  moved.cursorRow = 1;
  moved.cursorVisible = true;
  const std::string cursorOnly = EncodeFrame(&later, moved);
  // With no row changed the head goes alone, for the cursor travels in it.
  EXPECT_EQ(cursorOnly.size(), 7u);
  ASSERT_TRUE(ApplyFrame(cursorOnly, copy));
  EXPECT_EQ(copy, moved);
}

TEST(ScreenFrame, MalformedFramesChangeNothing) {
  const ScreenState door = Sample();
  const std::string full = EncodeFrame(nullptr, door);
  ScreenState changed = door;
  changed.At(5, 5).character = '#';
  changed.At(6, 6).character = '#';
  const std::string update = EncodeFrame(&door, changed);  // rows 5 and 6
  // The cases below overwrite bytes by position; this makes sure that byte 7 really is the first
  // row's number.
  ASSERT_EQ(static_cast<unsigned char>(update[7]), 5);

  // Takes the bytes by value, so each case spoils a copy of its own.
  const auto with = [](std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
  };
  // The second row's number is at 7 + 1 + 160 = 168, in the update and in the full frame alike.
  const std::size_t secondRow = 7 + 1 + 2 * kColumns;
  struct Case {
    const char* what;
    std::string payload;
  };
  // Head bytes used here: 0 the flags, 1 and 2 the cursor's row and column, 3 its visibility, 4
  // its shape, 6 the row count. In the last case the count is right, but row 2 is renamed row 1.
  const std::vector<Case> cases = {
      {"too short for its head", update.substr(0, 6)},
      {"a row cut short", update.substr(0, update.size() - 1)},
      {"a byte too many", update + "x"},
      {"a row counted that is not there", with(update, 6, 3)},
      {"row 0", with(update, 7, 0)},
      {"row 26", with(update, 7, 26)},
      {"the same row twice", with(update, secondRow, 5)},
      {"cursor row 0", with(update, 1, 0)},
      {"cursor row 26", with(update, 1, 26)},
      {"cursor column 81", with(update, 2, 81)},
      {"cursor shown neither yes nor no", with(update, 3, 2)},
      {"cursor shape past 31", with(update, 4, 32)},
      {"an unknown flag", with(update, 0, 2)},
      {"a full frame without every row", with(update, 0, 1)},
      {"a full frame with a row twice", with(full, 7 + 1 + 2 * kColumns, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenState copy = door;
    EXPECT_FALSE(ApplyFrame(c.payload, copy));
    // A fault in the second row must not leave the first one already written.
    EXPECT_EQ(copy, door);
  }
  ScreenState copy = door;
  EXPECT_TRUE(ApplyFrame(update, copy));  // the unbroken update applies
  EXPECT_EQ(copy, changed);
}

}  // namespace
}  // namespace taviron::console_protocol
