// The attach console with a sysop attached over a real Unix socket: the
// screen and keys, beeps, the takeover, and peers that send garbage, nothing,
// or stop reading.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/layers/platform/attach_console_fixture.h"

namespace taviron::platform::linux_host::attach_test {
namespace {

using namespace std::string_literals;

// One attachment runs from welcome to goodbye, and the order matters: the later checks count
// frames and bytes from the first full screen that Attach has already brought in.
TEST_F(AttachConsoleTest, AttachedSysopSeesTheScreenAndTypesKeys) {
  Open();
  Client sysop(Socket());
  ASSERT_TRUE(Attach(sysop, "sysop on pts/1"));
  const auto welcome = sysop.Find(cp::Type::Welcome);
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(cp::DecodeWelcome(welcome->payload)->state, cp::WelcomeState::Attached);
  EXPECT_EQ(RowOf(sysop.Screen(), 1).substr(0, 20), "Taviron Menu Program");

  // Only what changed goes out after the first frame.
  const std::size_t before = sysop.Received();
  model_.SetColour(4, 7);
  model_.MoveCursor(25, 1);
  // A whole row: the cursor rests past column 80, shown on column 80.
  model_.Print(" <F1 = Toggle Status Border>" + std::string(52, ' '));
  // The text is 28 characters and the padding 52, which fills the 80 columns exactly, so row 25 is
  // the only row that differs from the first frame.
  console_->Present(model_);
  ASSERT_TRUE(ServeUntil([&] { return sysop.Frames() == 2; }, {&sysop}));
  // The exact size proves that a single row went out: two bytes for each column plus a fixed part.
  // A second row, or the whole screen again, would break the equality.
  EXPECT_EQ(sysop.Received() - before, cp::kHeaderSize + 7 + 1 + 2 * cp::kColumns);
  EXPECT_EQ(cp::ForegroundOf(sysop.Screen().At(25, 2).attribute), 4);
  EXPECT_EQ(sysop.Screen().cursorRow, 25);
  EXPECT_EQ(sysop.Screen().cursorColumn, 80);
  console_->Present(model_);  // nothing new: nothing sent

  // The first message carries two keys, a plain "1" and an extended key of NUL plus a second byte.
  // The s suffix keeps the NULs, where a plain literal would end at the first one.
  sysop.Send(cp::EncodeKeys("1\0;"s) + cp::EncodeKeys("\0#"s));
  std::vector<std::string> keys;
  // Keys may arrive over several rounds of serving, so the condition drains what is waiting each
  // time and keeps adding to the same vector.
  ASSERT_TRUE(ServeUntil(
      [&] {
        while (console_->KeyWaiting()) keys.push_back(console_->ReadKey());
        return keys.size() == 3;
      },
      {&sysop}));
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "\0;"s, "\0#"s}));
  // Checked only after the key exchange, so that a frame wrongly sent by the unchanged Present has
  // had rounds of serving in which to arrive.
  EXPECT_EQ(sysop.Frames(), 2);

  console_->Beep();
  ASSERT_TRUE(ServeUntil([&] { return sysop.Find(cp::Type::Beep).has_value(); }, {&sysop}));

  // The end of the session: the last screen, then the goodbye.
  model_.Clear();
  model_.Print("Terminated by SysOp!");
  console_->Present(model_);
  console_->Shutdown();
  ASSERT_TRUE(ServeUntil([&] { return sysop.Closed(); }, {&sysop}));
  EXPECT_EQ(RowOf(sysop.Screen(), 1).substr(0, 20), "Terminated by SysOp!");
  const auto bye = sysop.Find(cp::Type::Bye);
  ASSERT_TRUE(bye.has_value());
  EXPECT_EQ(cp::DecodeBye(bye->payload)->reason, cp::ByeReason::SessionEnded);
}

TEST_F(AttachConsoleTest, SecondSysopIsToldWhoHoldsItAndMayTakeOver) {
  Open();
  Client first(Socket());
  ASSERT_TRUE(Attach(first, "ann on pts/1"));
  Client second(Socket());
  second.Hello("bob on pts/2");
  ASSERT_TRUE(ServeUntil([&] { return second.Find(cp::Type::Welcome).has_value(); }, {&second}));
  const auto busy = cp::DecodeWelcome(second.Find(cp::Type::Welcome)->payload);
  EXPECT_EQ(busy->state, cp::WelcomeState::Busy);
  EXPECT_EQ(busy->holder, "ann on pts/1");
  EXPECT_EQ(second.Frames(), 0);  // not a cell while waiting

  // A look for a listing disturbs neither.
  Client peek(Socket());
  peek.Hello("lister", cp::kHelloPeek);
  ASSERT_TRUE(ServeUntil([&] { return peek.Closed(); }, {&peek}));
  EXPECT_EQ(peek.Frames(), 1);
  EXPECT_EQ(cp::DecodeWelcome(peek.Find(cp::Type::Welcome)->payload)->holder, "ann on pts/1");

  // The waiting peer asks again on the same connection, this time with the take-over flag.
  second.Hello("bob on pts/2", cp::kHelloTakeOver);
  // Both clients are passed because both must read: the first its goodbye and the close, the
  // second its first frame.
  ASSERT_TRUE(ServeUntil([&] { return first.Closed() && second.Frames() > 0; }, {&first, &second}));
  const auto bye = cp::DecodeBye(first.Find(cp::Type::Bye)->payload);
  EXPECT_EQ(bye->reason, cp::ByeReason::TakenOver);
  EXPECT_EQ(bye->text, "Taken over by bob on pts/2.");
  second.Send(cp::EncodeKeys("x"));
  ASSERT_TRUE(ServeUntil([&] { return console_->KeyWaiting(); }, {&second}));
  EXPECT_EQ(console_->ReadKey(), "x");

  second.Send(cp::Frame(cp::Type::Detach, ""));
  ASSERT_TRUE(ServeUntil([&] { return second.Closed(); }, {&second}));
  EXPECT_EQ(cp::DecodeBye(second.Find(cp::Type::Bye)->payload)->reason, cp::ByeReason::Detached);
  Client again(Socket());
  EXPECT_TRUE(Attach(again, "ann again"));  // nobody holds it now: no question asked
  EXPECT_EQ(cp::DecodeWelcome(again.Find(cp::Type::Welcome)->payload)->state,
            cp::WelcomeState::Attached);
}

TEST_F(AttachConsoleTest, GarbageSilenceAndOtherVersionsHarmNothing) {
  Open();
  struct Case {
    const char* what;
    std::string bytes;
    bool attachFirst;
    // Each row must set this, since the loop dereferences it without a check.
    std::optional<cp::ByeReason> bye;
  };
  const std::vector<Case> cases = {
      {"text before a hello", "GET / HTTP/1.0\r\n\r\n", false, cp::ByeReason::BadInput},
      {"keys before a hello", cp::EncodeKeys("7"), false, cp::ByeReason::BadInput},
      {"another version", "\x01\x07\x00TAVC\x02\x00\x00"s, false, cp::ByeReason::WrongVersion},
      {"garbage once attached", "\xff\xff\xff\xff"s, true, cp::ByeReason::BadInput},
      {"a door's message from the sysop", cp::Frame(cp::Type::Beep, ""), true,
       cp::ByeReason::BadInput},
      {"an extended key cut short", cp::EncodeKeys("a\0"s), true, cp::ByeReason::BadInput},
  };
  // All the cases share one console, so each Attach also shows that the bad peer before it no
  // longer holds the place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client bad(Socket());
    if (c.attachFirst) {
      ASSERT_TRUE(Attach(bad, "bad"));
    }
    bad.Send(c.bytes);
    ASSERT_TRUE(ServeUntil([&] { return bad.Closed(); }, {&bad}));
    const auto bye = bad.Find(cp::Type::Bye);
    ASSERT_TRUE(bye.has_value());
    EXPECT_EQ(cp::DecodeBye(bye->payload)->reason, *c.bye);
    // In the last case a complete "a" comes ahead of the cut key, and even that must not reach the
    // door.
    EXPECT_FALSE(console_->KeyWaiting());
  }
  // One that connects and says nothing holds nothing up.
  Client silent(Socket());
  Client sysop(Socket());
  EXPECT_TRUE(Attach(sysop, "sysop"));
}

TEST_F(AttachConsoleTest, SysopWhoStopsReadingGetsTheLatestScreenNotABacklog) {
  Open();
  Client slow(Socket());
  ASSERT_TRUE(Attach(slow, "slow"));
  const int sent = slow.Frames();
  const std::size_t before = slow.Received();
  // A flood of screens while the sysop's side reads nothing: no Present waits.
  constexpr int kScreens = 2000;
  // Rows 2 to 21 are written in turn: screen 0 goes to row 2, screen 19 to row 21 and screen 20 to
  // row 2 again. The client is not served here, so nothing reads its end.
  for (int screen = 0; screen < kScreens; ++screen) {
    model_.MoveCursor(2 + screen % 20, 1);
    model_.Print("screen " + std::to_string(screen) + std::string(60, '#'));
    console_->Present(model_);
    console_->Serve();
  }
  // The loop never touches row 23, so this text can only come from the last Present.
  model_.MoveCursor(23, 1);
  model_.Print("the latest");
  console_->Present(model_);
  ASSERT_TRUE(
      ServeUntil([&] { return RowOf(slow.Screen(), 23).starts_with("the latest"); }, {&slow}));
  // Every frame changed several rows; far fewer frames arrived than screens.
  EXPECT_LT(slow.Frames() - sent, kScreens / 10);
  // Even one row of 160 bytes for each of the 2000 screens would come to 320,000 bytes, so a
  // queued backlog cannot pass this limit.
  EXPECT_LT(slow.Received() - before, 200'000u);
  // Skipping screens must not lose rows: one changed only in a screen that was never sent still
  // has to match the model at the end.
  for (int row = 1; row <= cp::kRows; ++row) {
    EXPECT_EQ(RowOf(slow.Screen(), row), model_.RowText(row)) << row;
  }
}

}  // namespace
}  // namespace taviron::platform::linux_host::attach_test
