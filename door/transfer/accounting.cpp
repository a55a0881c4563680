// Adding a run's tally to the caller's counters and minutes.
#include "door/transfer/accounting.h"

#include <algorithm>
#include <cmath>

namespace taviron::transfer {
namespace {

double Clamped(double value, double lowest, double highest) {
  if (std::isnan(value)) return lowest;
  return std::clamp(value, lowest, highest);
}

}  // namespace

std::uint16_t AddToCounter(std::uint16_t counter, double amount) {
  return static_cast<std::uint16_t>(Clamped(counter + amount, 0.0, 65535.0));
}

std::int16_t AddToMinutes(std::int16_t minutes, double amount) {
  return static_cast<std::int16_t>(Clamped(minutes + amount, -32768.0, 32767.0));
}

void ChargeTally(CallerRecord& caller, SessionClock& clock, const TransferTally& tally) {
  clock.minutesUsed = AddToMinutes(clock.minutesUsed, std::floor(tally.sSeconds / 60.0));
  caller.uploads = AddToCounter(caller.uploads, static_cast<double>(tally.rCount));
  caller.downloads = AddToCounter(caller.downloads, static_cast<double>(tally.sCount));
  caller.uploadKB = AddToCounter(caller.uploadKB, std::floor(tally.rBytes / 1000.0));
  caller.downloadKB = AddToCounter(caller.downloadKB, std::floor(tally.sBytes / 1000.0));
  // Today's kilobytes stay in memory only (the record's field is not written
  // back), so that the next check of this session counts this run; the
  // fraction is kept, or many small files would never add up.
  const double sentKB = std::max(static_cast<double>(tally.sBytes), 0.0) / 1000.0;
  caller.todayDownloadKB = static_cast<float>(caller.todayDownloadKB + sentKB);
}

std::string TallyLine(const TransferTally& tally) {
  const auto whole = [](double value) {
    return std::to_string(static_cast<long long>(std::floor(std::max(value, 0.0))));
  };
  const auto files = [](long long count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
  };
  return "Transfer: sent " + files(tally.sCount) + ", " + whole(tally.sBytes / 1000.0) +
         " KB; received " + files(tally.rCount) + ", " + whole(tally.rBytes / 1000.0) + " KB; " +
         whole(tally.sSeconds / 60.0) + " minutes charged";
}

}  // namespace taviron::transfer
