// The statistics page: the caller's figures as the door holds them now. The
// caller's copy goes out whole, in drained groups, before the local copy.
#include "door/services/statistics.h"

#include <string>
#include <string_view>
#include <vector>

#include "door/dual_console/console.h"
#include "door/dual_console/number_format.h"
#include "door/dual_console/status_line.h"

namespace taviron::services {
namespace {

constexpr std::string_view kHeading = "Statistics on ";

// Labels are 25 characters before a text and 24 before a number, so that a
// number's sign falls in column 25 and a text starts in column 26.
constexpr std::string_view kTextLabels[] = {
    "User name              : ", "City State             : ", "Chat Status            : "};
constexpr std::string_view kNumberLabels[] = {
    "Security Level         :", "Uploads in Times       :", "Uploads in KiloBytes   :",
    "Downloads in Times     :", "Downloads in KiloBytes :", "Time Left Today        :"};
static_assert([] {
  for (auto label : kTextLabels)
    if (label.size() != 25) return false;
  for (auto label : kNumberLabels)
    if (label.size() != 24) return false;
  return true;
}());

struct Entry {
  std::string_view label;
  std::string value;
};

void SendEntry(Session& session, const Entry& entry) {
  console::SetColour(session, console::kStatisticsLabel);
  console::Send(session, entry.label);
  console::SetColour(session, console::kStatisticsValue);
  console::Send(session, entry.value);
  console::Send(session, console::kLineEnd);
}

void PrintEntry(Session& session, const Entry& entry) {
  console::SetLocalColour(session, console::kStatisticsLabel);
  console::PrintLocal(session, entry.label, false);
  console::SetLocalColour(session, console::kStatisticsValue);
  console::PrintLocal(session, entry.value, true);
}

}  // namespace

void ShowStatistics(Session& session) {
  console::RedrawStatusLine(session);

  const CallerRecord& caller = session.caller;
  const std::string chat = session.wantsChat ? "Wants to Chat" : "Do not want Chat";
  // The labelled lines in blocks: an empty line follows each block but the
  // last, after which come the empty line and the prompt.
  const std::vector<std::vector<Entry>> blocks = {
      {{kTextLabels[0], caller.userName},
       {kTextLabels[1], caller.city},
       {kNumberLabels[0], console::PlainNumber(caller.securityLevel)}},
      {{kNumberLabels[1], console::PlainNumber(caller.uploads)},
       {kNumberLabels[2], console::PlainNumber(caller.uploadKB)}},
      {{kNumberLabels[3], console::PlainNumber(caller.downloads)},
       {kNumberLabels[4], console::PlainNumber(caller.downloadKB)}},
      {{kNumberLabels[5], console::PlainNumber(session.clock.MinutesLeft())},
       {kTextLabels[2], chat}},
  };

  console::SetColour(session, console::kStatisticsLabel);

  if (session.remoteMode) {
    console::SetColour(session, console::kStatisticsLabel);
    console::Send(session, console::kClearScreen);
    console::SetColour(session, console::kStatisticsLabel);
    console::Send(session, kHeading);
    console::Send(session, session.config.bbsName);
    console::Send(session, console::kLineEnd);
    console::Send(session, console::kLineEnd);
    console::DrainOutput(session);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
      for (const Entry& entry : blocks[block]) SendEntry(session, entry);
      if (block + 1 < blocks.size()) {
        console::Send(session, console::kLineEnd);
        console::DrainOutput(session);
      }
    }
    console::SetColour(session, console::kStatisticsLabel);
    console::Send(session, console::kLineEnd);
    // The serial channel completes this line with its own CR, without a LF.
    console::Send(session, console::kPressEnter);
    console::Send(session, "\r");
    console::DrainOutput(session);
  }

  auto& screen = session.platform.screen;
  console::SetLocalColour(session, console::kStatisticsLabel);
  screen.Clear();
  console::PrintLocal(session, std::string(kHeading) + session.config.bbsName, true);
  console::PrintLocal(session, "", true);
  for (std::size_t block = 0; block < blocks.size(); ++block) {
    for (const Entry& entry : blocks[block]) PrintEntry(session, entry);
    if (block + 1 < blocks.size()) console::PrintLocal(session, "", true);
  }
  console::SetLocalColour(session, console::kStatisticsLabel);
  console::PrintLocal(session, "", true);
  console::PrintLocal(session, console::kPressEnter, true);

  console::WaitForEnter(session, console::kEnterOnly);
}

}  // namespace taviron::services
