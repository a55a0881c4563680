// The pure computations of the download check: the refusal rules, the line
// speed and its seconds per kilobyte, the time estimate and the printed
// fields of the size listing. Nothing here touches the session or the machine,
// so every rule can be tested over a table of cases.
#pragma once

#include <string>
#include <string_view>

#include "door/session/records.h"

namespace taviron::transfer {

// The ratio factors of the LIMITS.BBS record that applies; 0 and 0 when none does.
struct RatioFactors {
  int kbFactor = 0;
  int fileFactor = 0;
  bool operator==(const RatioFactors&) const = default;
};

enum class Refusal { None, DailyLimit, KBRatio, FileRatio, Time };

// Everything the three size rules look at: the wanted download, and the
// caller's counters and daily limit.
struct RuleInputs {
  float totalKB = 0;
  int entries = 0;  // DownloadList entries, not matched files
  CallerRecord caller;
  RatioFactors factors;
};

bool DailyLimitExceeded(const RuleInputs& in);
bool KBRatioExceeded(const RuleInputs& in);
bool FileRatioExceeded(const RuleInputs& in);
// The first rule that refuses, in the order daily limit, KB ratio, file ratio.
Refusal FirstSizeRefusal(const RuleInputs& in);

// The value of the leading number of a text: leading spaces skipped, an
// optional sign, digits with at most one decimal point; 0 when there is none.
double NumericValue(std::string_view text);

// The line speed read from the first five characters of the line settings.
double LineSpeed(std::string_view lineSettings);
// Seconds a kilobyte takes at a line speed.
float SecondsPerKB(double lineSpeed);

struct TransferEstimate {
  float seconds = 0;  // E, the whole estimate
  long long hours = 0;
  long long minutes = 0;
  long long secondsPart = 0;
};

TransferEstimate EstimateTransfer(float totalKB, float secondsPerKB);
// "hh:mm:ss", each part at least two digits.
std::string EstimateText(const TransferEstimate& estimate);
// True when the estimate in minutes is above the minutes left.
bool ExceedsTimeLeft(const TransferEstimate& estimate, int minutesLeft);

// Adds a matched file's size to the single-precision total, the division done
// in double precision.
float AddFileSize(float totalKB, long long bytes);

// The listing's fields: the name in 15 columns, the size right-aligned in 13,
// the matched-file count right-aligned in 14 and one space, the total in 13.
std::string NameField(std::string_view name);
std::string SizeField(long long bytes);
std::string CountField(int matchedFiles);
std::string TotalField(float totalKB);

// A text padded with spaces, or cut, to exactly `width` characters.
std::string FixedField(std::string_view text, std::size_t width);

}  // namespace taviron::transfer
