// The file states and times of a session, from scripted frames at given
// moments: pauses of the receiver before or after a file never count, a
// file counts as whole only when the receiver asks for the next one.
#include "programs/bimodem/batch_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::bimodem {
namespace {

using State = TrackedFile::State;
using Kind = ZmodemEvent::Kind;

// Drain is no frame from either side: it stands for the moment the outgoing line has emptied, and
// the replay loop passes on only its time.
enum class From { Sender, Receiver, Drain };

// Steps are replayed in list order. Several may share one time, and then their place in the list
// alone decides what the tracker sees first.
struct Step {
  double at;  // seconds from the start
  From from;
  ZmodemEvent event;
};

// Fields not named here and in the two helpers below keep the defaults of ZmodemEvent.
ZmodemEvent Offer(const std::string& name, std::uint64_t size) {
  return {.kind = Kind::FileOffer, .name = name, .size = size};
}
// The position is a file offset: where data starts for ZDATA, where the receiver wants it for
// ZRPOS, the length for ZEOF. Headers without an offset leave it 0.
ZmodemEvent Header(int type, std::uint32_t position = 0) {
  return {.kind = Kind::Header, .type = type, .position = position};
}
// Carries only a count, no content: Data(40) alone brings the cut-off file to position 40.
ZmodemEvent Data(std::uint64_t bytes) {
  return {.kind = Kind::Data, .bytes = bytes};
}

// State and position are compared for every file, so a failed file must still show how far it got.
struct Expected {
  State state;
  double seconds;  // checked for whole files
  std::uint64_t position;
};

// Files are listed in the order of their offers. An offer repeated before any answer adds no
// entry: A.ZIP offered twice is one skipped file.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Expected> files;
};

// The clock starts at the ZDATA header, not at the offer or the first data block: ZDATA at 3 s,
// data at 3.5 s and a drained end at 5 s give 2.0 s. A repeated ZEOF leaves a settled end alone
// (1.5 s, not 5.5 s), but a ZRPOS after it reopens the file, so the end moves from 1 s to 2 s
// while the start stays at 0. Cases without a Data step get their position from ZEOF.
TEST(BatchTracker, TimesEachFileFromItsFirstDataToItsEnd) {
  const std::vector<Case> cases = {
      {"receiver waits 3 s before the data",
       {{0, From::Sender, Offer("A.ZIP", 1000)},
        {3, From::Receiver, Header(kZrpos)},
        {3, From::Sender, Header(kZdata)},
        {3.5, From::Sender, Data(1000)},
        {5, From::Sender, Header(kZeof, 1000)},
        {5, From::Drain, {}},
        {5.1, From::Receiver, Header(kZrinit)}},
       {{State::Whole, 2.0, 1000}}},
      {"receiver waits 4 s before its answer",
       {{0, From::Sender, Offer("A.ZIP", 10)},
        {0, From::Sender, Header(kZdata)},
        {0, From::Sender, Data(10)},
        {1.5, From::Sender, Header(kZeof, 10)},
        {1.5, From::Drain, {}},
        {5.5, From::Sender, Header(kZeof, 10)},  // the sender asks again
        {5.5, From::Drain, {}},
        {5.5, From::Receiver, Header(kZrinit)}},
       {{State::Whole, 1.5, 10}}},
      {"data still queued on the line until it drains",
       {{0, From::Sender, Offer("A.ZIP", 10)},
        {0, From::Sender, Header(kZdata)},
        {1, From::Sender, Header(kZeof, 10)},
        {1.75, From::Drain, {}},
        {1.8, From::Receiver, Header(kZrinit)}},
       {{State::Whole, 1.75, 10}}},
      {"the receiver's answer settles an end not seen to drain",
       {{0, From::Sender, Offer("A.ZIP", 10)},
        {0, From::Sender, Header(kZdata)},
        {1, From::Sender, Header(kZeof, 10)},
        {1.25, From::Receiver, Header(kZrinit)}},
       {{State::Whole, 1.25, 10}}},
      {"data lost after the end is sent again",
       {{0, From::Sender, Offer("A.ZIP", 2000)},
        {0, From::Sender, Header(kZdata)},
        {1, From::Sender, Header(kZeof, 2000)},
        {1, From::Drain, {}},
        {1.1, From::Receiver, Header(kZrpos, 1500)},
        {1.1, From::Sender, Header(kZdata, 1500)},
        {2, From::Sender, Header(kZeof, 2000)},
        {2, From::Drain, {}},
        {2.1, From::Receiver, Header(kZrinit)}},
       {{State::Whole, 2.0, 2000}}},
      {"a batch: skipped, cancelled by the receiver's error, whole",
       {{0, From::Sender, Offer("A.ZIP", 10)},
        {0, From::Sender, Offer("A.ZIP", 10)},  // repeated, no answer yet
        {0.1, From::Receiver, Header(kZskip)},
        {0.2, From::Sender, Offer("B.ZIP", 10)},
        {0.2, From::Sender, Header(kZdata)},
        {0.3, From::Receiver, Header(kZferr)},
        {1, From::Sender, Offer("C.ZIP", 5)},
        {2, From::Sender, Header(kZdata)},
        {2, From::Sender, Data(5)},
        {3, From::Sender, Header(kZeof, 5)},
        {3, From::Drain, {}},
        {3, From::Receiver, Header(kZrinit)},
        {3, From::Sender, Header(kZfin)}},
       {{State::Skipped, 0, 0}, {State::Failed, 0, 0}, {State::Whole, 1.0, 5}}},
      {"cut off in the middle",
       {{0, From::Sender, Offer("A.ZIP", 100)},
        {0, From::Sender, Header(kZdata)},
        {0.5, From::Sender, Data(40)},
        {0.6, From::Receiver, {.kind = Kind::Cancel}}},
       {{State::Failed, 0, 40}}},
      {"an end of data the receiver never confirms",
       {{0, From::Sender, Offer("A.ZIP", 10)},
        {0, From::Sender, Header(kZdata)},
        {1, From::Sender, Header(kZeof, 10)},
        {1, From::Drain, {}}},
       {{State::DataEnded, 0, 10}}},
      {"a new offer before the last file was confirmed",
       {{0, From::Sender, Offer("A.ZIP", 10)},
        {0, From::Sender, Header(kZdata)},
        {1, From::Sender, Header(kZeof, 10)},
        {1, From::Sender, Offer("B.ZIP", 10)}},
       {{State::Failed, 0, 10}, {State::Offered, 0, 0}}},
  };
  for (const Case& c : cases) {
    BatchTracker tracker;
    const Clock::time_point start = Clock::now();
    for (const Step& step : c.steps) {
      // Times are computed, not waited for, so a case spanning seconds runs at once. The cast is
      // needed because fractional seconds don't convert implicitly to the clock's whole ticks.
      const auto at = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(step.at));
      if (step.from == From::Sender) tracker.FromSender({step.event}, at);
      if (step.from == From::Receiver) tracker.FromReceiver({step.event}, at);
      if (step.from == From::Drain) tracker.LineDrained(at);
    }
    const std::vector<TrackedFile>& files = tracker.Files();
    // Stops the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(files.size(), c.files.size()) << c.name;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(files[i].state, c.files[i].state) << c.name << " file " << i;
      EXPECT_EQ(files[i].position, c.files[i].position) << c.name << " file " << i;
      // Tests the state the tracker reported, so Seconds() is asked only of a file that it counts
      // as whole.
      if (files[i].state == State::Whole) {
        EXPECT_NEAR(files[i].Seconds(), c.files[i].seconds, 1e-6) << c.name << " file " << i;
      }
    }
  }
}

// Every call gets the same instant, so the answers can change only through the events, not through
// time passing.
TEST(BatchTracker, WaitsForTheQueueOnlyWhileAnEndIsUnsettled) {
  BatchTracker tracker;
  const Clock::time_point start = Clock::now();
  // Two events in one call: the tracker has to take them in order, the offer before its data
  // header.
  tracker.FromSender({Offer("A", 1), Header(kZdata)}, start);
  EXPECT_FALSE(tracker.AwaitsDrain());
  tracker.FromSender({Header(kZeof, 1)}, start);
  EXPECT_TRUE(tracker.AwaitsDrain());
  tracker.LineDrained(start);
  EXPECT_FALSE(tracker.AwaitsDrain());
  // Draining settles the end time but not the file: it stays current until the receiver's ZRINIT
  // confirms it.
  ASSERT_NE(tracker.Current(), nullptr);
  tracker.FromReceiver({Header(kZrinit)}, start);
  EXPECT_EQ(tracker.Current(), nullptr);
}

}  // namespace
}  // namespace taviron::bimodem
