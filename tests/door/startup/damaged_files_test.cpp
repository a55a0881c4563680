// Damaged BBS files: whatever the bytes of TAVIRON.CFG, EXITINFO.BBS or the
// drop file, a session ends with an error screen, a refusal or a normal
// session, never with a crash or a hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "door/control/door_runner.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/menu_fixtures.h"

namespace taviron::startup {
namespace {

// Damages a file image: cuts it, overwrites a few bytes or inserts the
// characters the readers treat specially.
std::string Damage(std::string bytes, std::mt19937& random) {
  const auto pick = [&random](std::size_t bound) {
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  switch (pick(4)) {
    case 0:
      bytes.resize(pick(bytes.size() + 1));
      break;
    case 1:
      for (std::size_t n = pick(8) + 1; n > 0 && !bytes.empty(); --n) {
        bytes[pick(bytes.size())] = static_cast<char>(pick(256));
      }
      break;
    case 2: {
      static const char kSpecial[] = {'\r', '\n', ';', ',', ' ', '\\', '0', '\0', '-', '.'};
      for (std::size_t n = pick(6) + 1; n > 0; --n) {
        bytes.insert(bytes.begin() + static_cast<long>(pick(bytes.size() + 1)),
                     kSpecial[pick(sizeof kSpecial)]);
      }
      break;
    }
    default:
      bytes.assign(pick(600), '\0');
      for (char& c : bytes) c = static_cast<char>(pick(256));
      break;
  }
  return bytes;
}

bool EndedProperly(const fake::FakeMachine& m) {
  const std::string first = m.screen.RowText(1);
  const auto startsWith = [&first](const std::string& prefix) {
    return first.compare(0, prefix.size(), prefix) == 0;
  };
  const bool refused = m.line.sent.rfind("\f", 0) == 0;
  return startsWith("ERROR TAVIRON:") || startsWith("Session Ended successfully!") ||
         startsWith("Time limit exceeded!") || refused;
}

TEST(DamagedFiles, EverySessionEndsThroughAScreen) {
  const char* const paths[] = {fixtures::kConfigPath, fixtures::kExitInfoPath,
                               fixtures::kDropFilePath};
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    fake::FakeMachine m;
    fixtures::Bbs bbs;
    if (round % 2) bbs.drop = fixtures::LocalDropFile();
    fixtures::PutBbs(m, bbs);
    const char* path = paths[round % 3];
    m.files.Put(path, Damage(*m.files.Get(path), random));
    m.clock.Script({{.line = "7", .keys = {"7"}}});
    ASSERT_NO_THROW(control::RunDoor(m.platform, {.menu = fixtures::DoorMenu()}))
        << "round " << round;
    ASSERT_TRUE(EndedProperly(m)) << "round " << round << ": " << m.screen.RowText(1);
    ASSERT_EQ(m.files.closeAllCalls, 1);
  }
}

}  // namespace
}  // namespace taviron::startup
