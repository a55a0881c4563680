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
  dual_console::SetColour(session, dual_console::kStatisticsLabel);
  dual_console::Send(session, entry.label);
  dual_console::SetColour(session, dual_console::kStatisticsValue);
  dual_console::Send(session, entry.value);
  dual_console::Send(session, dual_console::kLineEnd);
}

void PrintEntry(Session& session, const Entry& entry) {
  dual_console::SetLocalColour(session, dual_console::kStatisticsLabel);
  dual_console::PrintLocal(session, entry.label, false);
  dual_console::SetLocalColour(session, dual_console::kStatisticsValue);
  dual_console::PrintLocal(session, entry.value, true);
}

}  // namespace

void ShowStatistics(Session& session) {
  dual_console::RedrawStatusLine(session);

  const CallerRecord& caller = session.caller;
  const std::string chat = session.wantsChat ? "Wants to Chat" : "Do not want Chat";
  // The labelled lines in blocks: an empty line follows each block but the
  // last, after which come the empty line and the prompt.
  const std::vector<std::vector<Entry>> blocks = {
      {{kTextLabels[0], caller.userName},
       {kTextLabels[1], caller.city},
       {kNumberLabels[0], dual_console::PlainNumber(caller.securityLevel)}},
      {{kNumberLabels[1], dual_console::PlainNumber(caller.uploads)},
       {kNumberLabels[2], dual_console::PlainNumber(caller.uploadKB)}},
      {{kNumberLabels[3], dual_console::PlainNumber(caller.downloads)},
       {kNumberLabels[4], dual_console::PlainNumber(caller.downloadKB)}},
      {{kNumberLabels[5], dual_console::PlainNumber(session.clock.MinutesLeft())},
       {kTextLabels[2], chat}},
  };

  dual_console::SetColour(session, dual_console::kStatisticsLabel);

  if (session.remoteMode) {
    dual_console::SetColour(session, dual_console::kStatisticsLabel);
    dual_console::Send(session, dual_console::kClearScreen);
    dual_console::SetColour(session, dual_console::kStatisticsLabel);
    dual_console::Send(session, kHeading);
    dual_console::Send(session, session.config.bbsName);
    dual_console::Send(session, dual_console::kLineEnd);
    dual_console::Send(session, dual_console::kLineEnd);
    dual_console::DrainOutput(session);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
      for (const Entry& entry : blocks[block]) SendEntry(session, entry);
      if (block + 1 < blocks.size()) {
        dual_console::Send(session, dual_console::kLineEnd);
        dual_console::DrainOutput(session);
      }
    }
    dual_console::SetColour(session, dual_console::kStatisticsLabel);
    dual_console::Send(session, dual_console::kLineEnd);
    // The serial channel completes this line with its own CR, without a LF.
    dual_console::Send(session, dual_console::kPressEnter);
    dual_console::Send(session, "\r");
    dual_console::DrainOutput(session);
  }

  auto& screen = session.platform.screen;
  dual_console::SetLocalColour(session, dual_console::kStatisticsLabel);
  screen.Clear();
  dual_console::PrintLocal(session, std::string(kHeading) + session.config.bbsName, true);
  dual_console::PrintLocal(session, "", true);
  for (std::size_t block = 0; block < blocks.size(); ++block) {
    for (const Entry& entry : blocks[block]) PrintEntry(session, entry);
    if (block + 1 < blocks.size()) dual_console::PrintLocal(session, "", true);
  }
  dual_console::SetLocalColour(session, dual_console::kStatisticsLabel);
  dual_console::PrintLocal(session, "", true);
  dual_console::PrintLocal(session, dual_console::kPressEnter, true);

  dual_console::WaitForEnter(session, dual_console::kEnterOnly);
}

}  // namespace taviron::services
