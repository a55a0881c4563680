// The small BBS of the in-process reliability tests.
#include "tests/door/reliability/fake_door.h"

#include "door/app/door.h"
#include "tests/support/area_fixtures.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::reliability {

FakeDoor::FakeDoor() {
  fixtures::Bbs bbs;
  bbs.drop.minutes = "32767";
  fixtures::PutBbs(m, bbs);
  m.files.Put("C:\\BBS\\FLSEARCH.BBS",
              fixtures::FlsearchFile({{.name = "Files", .path = "C:\\FILES"},
                                      {.name = "Games", .path = "C:\\FILES\\GAMES"}}));
  // One record for every level; the few small files here stay below the
  // sizes at which the ratio rules start to count.
  m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 0, 0}}));
  // GAME.ZIP is the file the transfer tests ask for, and their log line reports the same 1500
  // bytes, which they expect to be counted as 1 KB.
  for (const char* name :
       {"C:\\FILES\\GAME.ZIP", "C:\\FILES\\NEWS.TXT", "C:\\FILES\\GAMES\\CHESS.ZIP"})
    m.files.Put(name, std::string(1500, 'z'));
  m.files.MakeDirectory(fixtures::kWorkDir);
  // The log must exist before a run, since tests append to it by dereferencing what Get returns.
  m.files.Put(kLogPath, fixtures::LogText(fixtures::EarlierRunLines(2)));
  m.clock.SetTime(12, 0, 0);
}

void FakeDoor::Run(platform::FileSystem* files) {
  if (files == nullptr) {
    app::RunTaviron(m.platform);
    return;
  }
  // Only the first file system is replaced; the second and all devices stay those of `m`, so the
  // tests can still inspect them after the run.
  platform::Platform replaced{*files,  m.files, m.line,   m.screen, m.keyboard,
                              m.clock, m.shell, m.memory, m.beeper, m.log};
  app::RunTaviron(replaced);
}

std::string FakeDoor::ScreenText() const {
  std::string text;
  // Rows count from 1, and the line end after each keeps Shows from matching text across two rows.
  for (int row = 1; row <= platform::kScreenRows; ++row) text += m.screen.RowText(row) + "\n";
  return text;
}

std::string FakeDoor::Record() const {
  // A missing record reads as empty, so one lost during a run fails OnlyCountersDiffer by its
  // length.
  return m.files.Get(kRecordPath).value_or("");
}

::testing::AssertionResult OnlyCountersDiffer(const std::string& before, const std::string& after) {
  // Equal lengths also keep after[i] in range below.
  if (after.size() != before.size()) {
    return ::testing::AssertionFailure()
           << "the record changed length from " << before.size() << " to " << after.size();
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Both ends are exempt: bytes 377 and 384 may change, 376 and 385 may not.
    if ((i < 377 || i > 384) && before[i] != after[i]) {
      return ::testing::AssertionFailure() << "byte " << i << " changed";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace taviron::reliability
