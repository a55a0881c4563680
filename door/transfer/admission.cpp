// Main-menu item 2: lists the selected files with their sizes, applies the
// daily-limit, ratio and time rules, shows the estimate and, once the caller
// confirms, runs the transfer.
#include "door/transfer/admission.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "door/dual_console/console.h"
#include "door/dual_console/status_line.h"
#include "door/transfer/bimodem_run.h"
#include "door/transfer/limits.h"
#include "door/transfer/transfer_rules.h"
#include "layers/platform/trim.h"

namespace taviron::transfer {
namespace {

constexpr std::array<std::string_view, 1> kDailyLimitMessage = {
    "You are NOT allowed to download that much today!"};
constexpr std::array<std::string_view, 3> kKBRatioMessage = {
    "Your Upload/Download Ratio in KiloBytes is much",
    "too high for you right now, upload something", "and you'll be able download something!"};
constexpr std::array<std::string_view, 3> kFileRatioMessage = {
    "You have downloaded too many files to be abled",
    "to download these files. Reduce the number of", "files and you might come through."};
constexpr std::array<std::string_view, 2> kTimeMessage = {
    "Sorry, but your time limit would be exceeded by", "doinf this file transfer."};

std::span<const std::string_view> RefusalMessage(Refusal refusal) {
  switch (refusal) {
    case Refusal::DailyLimit:
      return kDailyLimitMessage;
    case Refusal::KBRatio:
      return kKBRatioMessage;
    case Refusal::FileRatio:
      return kFileRatioMessage;
    case Refusal::Time:
      return kTimeMessage;
    case Refusal::None:
      break;
  }
  return {};
}

void SetUpScreen(Session& session) {
  dual_console::SetColour(session, dual_console::kCheckScreen);
  dual_console::ClearBoth(session);
  dual_console::Send(session, "\r");
  dual_console::RedrawStatusLine(session);
  dual_console::PrintAt(session, 1, 1, "", dual_console::kSameLine);
}

struct Listing {
  float totalKB = 0;
  int matchedFiles = 0;
};

void ListFile(Session& session, const std::string& directory, const std::string& name,
              Listing& listing) {
  ++listing.matchedFiles;
  auto length = session.platform.files.FileLength(directory + name);
  // Under the standing mode: GeneralError shows the error screen; the
  // FlagAndContinue that an earlier check left standing (see PassesRules)
  // lists the file as empty.
  if (!length) Fail(session);
  const long long bytes = length ? static_cast<long long>(*length) : 0;
  dual_console::SetColour(session, dual_console::kFileName);
  dual_console::ShowBoth(session, NameField(name), false);
  dual_console::SetColour(session, dual_console::kFileSize);
  dual_console::ShowBoth(session, SizeField(bytes), true);
  listing.totalKB = AddFileSize(listing.totalKB, bytes);
}

// Every file that each entry stands for, with its size. An entry whose file
// has gone since it was chosen lists nothing.
Listing ListSizes(Session& session, std::string_view areaPath) {
  Listing listing;
  auto& dirs = session.platform.dirs;
  const std::string directory = std::string(areaPath) + "\\";
  for (int entry = 1; entry <= session.downloads.count; ++entry) {
    const std::string_view name = platform::Trim(session.downloads.Entry(entry));
    for (std::string match = dirs.MatchFirst(directory + std::string(name)); !match.empty();
         match = dirs.MatchNext()) {
      ListFile(session, directory, match, listing);
    }
  }
  return listing;
}

void ShowTotals(Session& session, const Listing& listing) {
  dual_console::SetColour(session, dual_console::kCheckText);
  dual_console::ShowBoth(session, "-------------- -------------", true);
  dual_console::SetColour(session, dual_console::kTotals);
  dual_console::ShowBoth(session, CountField(listing.matchedFiles), false);
  const std::string total = TotalField(listing.totalKB);
  // The total goes out as a completed line of its own before the line end.
  dual_console::Send(session, total + "\r");
  dual_console::Send(session, dual_console::kLineEnd);
  dual_console::PrintLocal(session, total, true);
}

void ShowRefusal(Session& session, Refusal refusal) {
  dual_console::SetColour(session, dual_console::kRefusal);
  const auto message = RefusalMessage(refusal);
  for (std::string_view line : message)
    dual_console::Send(session, std::string(line) + std::string(dual_console::kLineEnd));
  for (std::string_view line : message) dual_console::PrintLocal(session, line, true);
  dual_console::SetColour(session, dual_console::kPrompt);
  dual_console::ShowBoth(session, dual_console::kPressEnter, true);
  dual_console::WaitForEnter(session, dual_console::kEnterOnly);
}

void ShowEstimate(Session& session, const TransferEstimate& estimate) {
  const std::string time = EstimateText(estimate);
  dual_console::Send(
      session,
      dual_console::Rendition(dual_console::kEstimateText) + std::string(dual_console::kLineEnd) +
          "The download will take:   " + dual_console::Rendition(dual_console::kEstimateTime) +
          time + dual_console::Rendition(dual_console::kEstimateText) + "..." +
          std::string(dual_console::kLineEnd));
  dual_console::SetLocalColour(session, dual_console::kEstimateText);
  dual_console::PrintLocal(session, "", true);
  dual_console::PrintLocal(session, "The download will take:   ", false);
  dual_console::SetLocalColour(session, dual_console::kEstimateTime);
  dual_console::PrintLocal(session, time, false);
  dual_console::SetLocalColour(session, dual_console::kEstimateText);
  dual_console::PrintLocal(session, "...", true);
}

// The caller's copy goes out whole, after an empty line, before the local
// copy is printed.
void ShowConfirmation(Session& session) {
  struct Piece {
    const dual_console::Colour& colour;
    std::string_view text;
  };
  const std::array<Piece, 7> kPieces = {{{dual_console::kPrompt, "Press "},
                                         {dual_console::kPromptKey, "<ENTER> "},
                                         {dual_console::kPrompt, "to continue, "},
                                         {dual_console::kPromptKey, "<A> "},
                                         {dual_console::kPrompt, "to abort, or "},
                                         {dual_console::kPromptKey, "<!> "},
                                         {dual_console::kPrompt, "to Logoff after Download!"}}};
  std::string line(dual_console::kLineEnd);
  for (const Piece& piece : kPieces) {
    line += dual_console::Rendition(piece.colour);
    line += piece.text;
  }
  // A completed line, then the line end.
  line += '\r';
  line += dual_console::kLineEnd;
  dual_console::Send(session, line);
  for (const Piece& piece : kPieces) {
    dual_console::SetLocalColour(session, piece.colour);
    dual_console::PrintLocal(session, piece.text, false);
  }
  dual_console::PrintLocal(session, "", true);
}

// Enter and "!" run the transfer, "a" aborts; the sysop's hot keys work too.
void AwaitConfirmation(Session& session) {
  for (;;) {
    const std::string key = dual_console::WaitForChoice(session);
    if (key == "\r" || key == "!") {
      session.logoffAfterDownload = key == "!";
      RunBiModemTransfer(session);
      return;
    } else if (key == "a") {
      return;
    }
  }
}

// The listing and the rules; false when a refusal has been shown.
bool PassesRules(Session& session) {
  dual_console::SetColour(session, dual_console::kCheckText);
  dual_console::PrintAt(session, 1, 1, "Checking Ratios and Flags...", dual_console::kNewLine);
  dual_console::PrintAt(session, 0, 1, "", dual_console::kNewLine);

  const auto& downloads = session.downloads;
  const int area = downloads.areaNumber;
  const bool areaLoaded = area >= 1 && area <= static_cast<int>(session.areas.rows.size());
  const std::string_view areaPath = areaLoaded ? platform::Trim(session.areas.Area(area).path) : "";
  const Listing listing = ListSizes(session, areaPath);
  ShowTotals(session, listing);

  // From the reading of LIMITS.BBS on, a failure raises ReadErrorFlag and is
  // passed over: in the rest of this check, in the transfer and the writing
  // of the caller's counters, and back in the main menu until the next load
  // of the areas puts GeneralError back. The check leaves it standing.
  SetStandingFailureMode(session, FailureMode::FlagAndContinue);
  const RatioFactors factors = CallersRatioFactors(session);
  // The transfer starts with the flag clear: what the listing passed over
  // is not carried into it.
  session.readErrorFlag = false;
  const RuleInputs in{listing.totalKB, downloads.count, session.caller, factors};
  if (const Refusal refusal = FirstSizeRefusal(in); refusal != Refusal::None) {
    ShowRefusal(session, refusal);
    return false;
  }

  const float secondsPerKB = SecondsPerKB(LineSpeed(session.drop.lineSettings));
  const TransferEstimate estimate = EstimateTransfer(listing.totalKB, secondsPerKB);
  const int minutesLeft = session.clock.minutesAllowed - session.clock.minutesUsed;
  if (ExceedsTimeLeft(estimate, minutesLeft)) {
    ShowRefusal(session, Refusal::Time);
    return false;
  }
  ShowEstimate(session, estimate);
  return true;
}

}  // namespace

RatioFactors CallersRatioFactors(Session& session) {
  std::string unreadBecause;
  const RatioFactors factors = ReadRatioFactors(session.platform.files, session.config.systemDir,
                                                session.caller.securityLevel, &unreadBecause);
  if (!unreadBecause.empty()) {
    LogPassedOver(session,
                  "LIMITS.BBS could not be read: downloads are checked without ratio factors",
                  unreadBecause);
  }
  return factors;
}

void CheckDownloadAdmission(Session& session) {
  SetUpScreen(session);
  // With nothing selected the caller only uploads: no listing, no rules,
  // and the transfer runs under the standing mode, GeneralError unless an
  // earlier check left FlagAndContinue standing.
  if (session.downloads.count > 0 && !PassesRules(session)) return;
  ShowConfirmation(session);
  AwaitConfirmation(session);
}

}  // namespace taviron::transfer
