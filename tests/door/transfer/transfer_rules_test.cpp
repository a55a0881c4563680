// The download check's rules, line speeds, estimates and listing fields.
#include "door/transfer/transfer_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::transfer {
namespace {

struct RuleCase {
  const char* what;
  RuleInputs in;
  Refusal expected;
};

// The daily limit is set far above the amounts used, so a case meets the ratio rules unless it
// lowers the limit itself.
RuleInputs Inputs(float totalKB, int entries) {
  RuleInputs in;
  in.totalKB = totalKB;
  in.entries = entries;
  in.caller.dailyLimitKB = 60000;
  return in;
}

// Takes the inputs by value and hands the copy to change by reference, which lets each case in the
// table be written as one expression.
RuleInputs With(RuleInputs in, auto change) {
  change(in);
  return in;
}

// The daily limit is tested first, then the KB ratio, then the file ratio, and the cases that
// break two rules pin this order. Reaching a limit exactly is allowed. Without a factor there is a
// fixed allowance instead: 50 + 20 = 70 KB passes and 70.5 does not, 3 files pass and 4 do not.
TEST(SizeRules, TheFirstRuleThatRefusesDecides) {
  const std::vector<RuleCase> cases = {
      {"no factors, 50 KB before, 20.5 KB more passes 70",
       With(Inputs(20.5f, 1), [](auto& in) { in.caller.downloadKB = 50; }), Refusal::KBRatio},
      {"no factors, 50 KB before, exactly 20 KB more is 70",
       With(Inputs(20, 1), [](auto& in) { in.caller.downloadKB = 50; }), Refusal::None},
      {"file factor 2, 5 up, 8 down, 2 entries is 10",
       With(Inputs(1, 2),
            [](auto& in) {
              // The allowance is 2 x 5 = 10 files. 8 + 2 just reaches it, and the next case with 3
              // entries goes over.
              in.caller.uploads = 5;
              in.caller.downloads = 8;
              in.factors = {0, 2};
            }),
       Refusal::None},
      {"file factor 2, 5 up, 8 down, 3 entries is 11",
       With(Inputs(1, 3),
            [](auto& in) {
              in.caller.uploads = 5;
              in.caller.downloads = 8;
              in.factors = {0, 2};
            }),
       Refusal::FileRatio},
      {"nothing moved yet, 3 entries", Inputs(1, 3), Refusal::None},
      {"nothing moved yet, 4 entries", Inputs(1, 4), Refusal::FileRatio},
      {"900 of 1000 today, 100 more",
       With(Inputs(100, 1),
            [](auto& in) {
              in.caller.todayDownloadKB = 900;
              in.caller.dailyLimitKB = 1000;
              // Allows 255 x 1000 KB, which keeps the KB ratio out of the way so that the daily
              // limit alone decides.
              in.factors = {255, 0};
              in.caller.uploadKB = 1000;
            }),
       Refusal::None},
      {"900 of 1000 today, 100.001 more",
       With(Inputs(100.001f, 1),
            [](auto& in) {
              in.caller.todayDownloadKB = 900;
              in.caller.dailyLimitKB = 1000;
              in.factors = {255, 0};
              in.caller.uploadKB = 1000;
            }),
       Refusal::DailyLimit},
      {"daily limit and KB ratio both broken",
       With(Inputs(500, 1), [](auto& in) { in.caller.dailyLimitKB = 100; }), Refusal::DailyLimit},
      {"KB ratio and file ratio both broken", Inputs(500, 9), Refusal::KBRatio},
      {"KB factor 3 with 40 KB up allows 120",
       With(Inputs(100, 1),
            [](auto& in) {
              // 3 x 40 = 120 KB are allowed and 20 + 100 are asked for, so this is again the exact
              // limit.
              in.caller.downloadKB = 20;
              in.caller.uploadKB = 40;
              in.factors = {3, 0};
            }),
       Refusal::None},
      {"KB factor 3 with 40 KB up refuses 120.5",
       With(Inputs(100.5f, 1),
            [](auto& in) {
              in.caller.downloadKB = 20;
              in.caller.uploadKB = 40;
              in.factors = {3, 0};
            }),
       Refusal::KBRatio},
      // 255 x 65535 needs more than 16 bits; wrapped it would be 65281.
      {"KB product beyond 16 bits",
       With(Inputs(1, 1),
            [](auto& in) {
              // The caller would reach 65536 KB, far below the true product of 16711425 but above
              // the wrapped one, so a wrap would show as a refusal.
              in.caller.downloadKB = 65535;
              in.caller.uploadKB = 65535;
              in.factors = {255, 0};
            }),
       Refusal::None},
      // 65535 + 2 and 2 x 40000 both need more than 16 bits.
      {"file sum and product beyond 16 bits",
       With(Inputs(1, 2),
            [](auto& in) {
              // The true numbers are 65537 files against 80000. A product wrapped to 14464 would
              // refuse them.
              in.caller.downloads = 65535;
              in.caller.uploads = 40000;
              in.factors = {0, 2};
            }),
       Refusal::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstSizeRefusal(c.in), c.expected) << c.what;
  }
}

TEST(TimeEstimate, RoundsMinutesDownAndSecondsToNearest) {
  struct Case {
    float totalKB;
    float secondsPerKB;
    const char* text;
  };
  const std::vector<Case> cases = {
      {59.6f, 1.0f, "00:00:60"}, {3725, 1.0f, "01:02:05"},    {37000, 1.0f, "10:16:40"},
      {0, 0.0f, "00:00:00"},     {360000, 1.0f, "100:00:00"}, {0.5f, 1.0f, "00:00:00"},
      {1.5f, 1.0f, "00:00:02"},  {2.5f, 1.0f, "00:00:02"},    {1.5f, 4.4f, "00:00:07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EstimateText(EstimateTransfer(c.totalKB, c.secondsPerKB)), c.text)
        << c.totalKB << " KB at " << c.secondsPerKB;
  }
}

// The comparison uses the full time, not the whole minutes: 600 seconds fit into 10 minutes, but
// 601 do not, though both have 10 whole minutes.
TEST(TimeEstimate, RefusesOnlyWhatIsAboveTheMinutesLeft) {
  EXPECT_FALSE(ExceedsTimeLeft(EstimateTransfer(600, 1.0f), 10));
  EXPECT_TRUE(ExceedsTimeLeft(EstimateTransfer(601, 1.0f), 10));
  // A local session estimates nothing and is refused only below 0 minutes.
  EXPECT_FALSE(ExceedsTimeLeft(EstimateTransfer(5000, 0.0f), 0));
  EXPECT_TRUE(ExceedsTimeLeft(EstimateTransfer(5000, 0.0f), -1));
}

// Anything after the fifth character is not seen, so 115200 is read as 11520. Leading spaces use
// up places too, and text without a number at its start gives 0.
TEST(LineSpeed, ReadsTheFirstFiveCharacters) {
  struct Case {
    const char* settings;
    double speed;
  };
  const std::vector<Case> cases = {
      {"2400,N,8,1", 2400},
      {"115200,N,8,1", 11520},
      {"19200,N,8,1", 19200},
      {"0,N,8,1", 0},
      {"9600 BAUD,N,8,1", 9600},
      {"  300,N,8,1", 300},
      {"COM1", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LineSpeed(c.settings), c.speed) << c.settings;
}

// The upper bound belongs to its class: 300 still takes 17.6 seconds per KB and 301 takes 8.8. The
// 11520 read from a 115200 setting falls in the class up to 14400. Speeds of 0 or less cost no
// time, which makes the estimate 0.
TEST(LineSpeed, EachClassEndsAtItsUpperBound) {
  struct Case {
    double speed;
    float secondsPerKB;
  };
  const std::vector<Case> cases = {
      {-300, 0},     {0, 0},        {1, 17.6f},    {300, 17.6f},  {301, 8.8f},
      {1200, 8.8f},  {1201, 4.4f},  {2400, 4.4f},  {2401, 3},     {4800, 3},
      {4801, 2},     {9600, 2},     {9601, 1.1f},  {11520, 1.1f}, {14400, 1.1f},
      {14401, 0.7f}, {19200, 0.7f}, {19201, 0.5f}, {38400, 0.5f}, {38401, 0.3f},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsPerKB(c.speed), c.secondsPerKB) << c.speed;
}

// Leading spaces are skipped, but a space after a digit ends the number, as does a second point. A
// sign or point without digits is 0.
TEST(NumericValue, StopsAtTheFirstCharacterThatCannotContinue) {
  struct Case {
    const char* text;
    double value;
  };
  const std::vector<Case> cases = {
      {"   123456 ", 123456},
      {"12ab", 12},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"-5", -5},
      {"1.5x", 1.5},
      {"1.2.3", 1.2},
      {"0", 0},
      {"  1 2", 1},
      {"\xff\x01", 0},
      {"-", 0},
      {".", 0},
      {".5", 0.5},
      {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

// A file of 1 byte adds 0.001 KB, so sizes are not rounded as they are added: 500 and 1500 bytes
// make exactly 2.
TEST(Listing, SumsKilobytesOfThousandBytes) {
  EXPECT_EQ(AddFileSize(0, 1), 0.001f);
  EXPECT_EQ(TotalField(AddFileSize(AddFileSize(0, 500), 1500)), "            2");
  // A value below 1 is written without a zero before the point.
  EXPECT_EQ(TotalField(AddFileSize(0, 1)), "         .001");
  EXPECT_EQ(TotalField(AddFileSize(0, 20500)), "         20.5");
  // The text carries at most seven significant digits, so this larger total changes to exponent
  // form and still fills the 13 columns.
  EXPECT_EQ(TotalField(12345678), " 1.234568E+07");
}

// Names are padded or cut to 15 columns, while numbers are right-aligned and never cut: a size of
// 14 digits widens its 13 columns and keeps one space in front. The count ends in a space of its
// own.
TEST(Listing, FieldsHaveTheirFixedWidths) {
  EXPECT_EQ(NameField("GAME.ZIP"), "GAME.ZIP       ");
  EXPECT_EQ(NameField("ALONGERNAMETHANFITS.ZIP"), "ALONGERNAMETHAN");
  EXPECT_EQ(SizeField(123456), "       123456");
  EXPECT_EQ(SizeField(0), "            0");
  EXPECT_EQ(SizeField(12345678901234), " 12345678901234");
  EXPECT_EQ(CountField(5), "             5 ");
  EXPECT_EQ(FixedField("game.zip", 12), "game.zip    ");
}

}  // namespace
}  // namespace taviron::transfer
