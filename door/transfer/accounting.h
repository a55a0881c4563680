// Books one run's tally on the caller: file and kilobyte counters for both
// directions and the sending time on the session clock. The counters are
// 16-bit fields of the BBS's caller record, so a sum beyond their range stops
// at the nearest end instead of wrapping round.
#pragma once

#include <cstdint>
#include <string>

#include "door/session/records.h"
#include "door/transfer/transfer_log.h"

namespace taviron::transfer {

// counter + amount, held within 0 to 65535.
std::uint16_t AddToCounter(std::uint16_t counter, double amount);
// minutes + amount, held within -32768 to 32767.
std::int16_t AddToMinutes(std::int16_t minutes, double amount);

// Uploads and Downloads take the R and S counts, UploadKB and DownloadKB the
// whole kilobytes of each direction's total, MinutesUsed the whole minutes of
// the sending time. The receiving time is never charged. TodayDownloadKB
// takes the kilobytes sent, fraction included.
void ChargeTally(CallerRecord& caller, SessionClock& clock, const TransferTally& tally);

// The run's tally as the system log's line: files and whole kilobytes each
// way and the minutes charged, as ChargeTally books them.
std::string TallyLine(const TransferTally& tally);

}  // namespace taviron::transfer
