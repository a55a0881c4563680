// A caller's end of the line whose terminal program takes its time: lrzsz's
// rz receives the door's batch, but the line is read no faster than a set
// rate, a file offer is held back from rz for a while before it may answer
// (as a program that asks its user where to save does), and rz's "ready for
// the next file" is held back too. The caller side notes when each file's
// first data and its end of data arrived, so tests can set the transfer
// program's logged times beside the real ones. Uploads are sent with sz.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace taviron::e2e {

struct Pacing {
  std::size_t bytesPerSecond = 200000;
  std::chrono::milliseconds holdOffer{0};  // before rz sees a file offer (not the first)
  std::chrono::milliseconds holdReady{0};  // before the door sees rz ready for another file
  // A host between door and caller that changes the line as ENiGMA does:
  // every LF the door sends reaches the caller as CR LF, and each write of
  // the caller's program reaches the door twice.
  bool hostChangesLine = false;
};

class PacingCaller {
 public:
  using Time = std::chrono::steady_clock::time_point;
  struct FileTimes {
    Time offered;    // the offer reached rz
    Time firstData;  // its first data header arrived
    Time dataEnd;    // its end of data arrived
  };

  PacingCaller(const std::filesystem::path& deviceLink, const std::filesystem::path& downloads,
               std::vector<std::filesystem::path> uploads, Pacing pacing);
  ~PacingCaller();
  PacingCaller(const PacingCaller&) = delete;
  PacingCaller& operator=(const PacingCaller&) = delete;

  // Moves what is due; the descriptors worth waiting on now.
  void Pump();
  std::vector<int> Descriptors() const;

  int DownloadSessions() const { return downloadSessions_; }
  int UploadSessions() const { return uploadSessions_; }
  const std::vector<int>& ExitCodes() const { return exitCodes_; }
  const std::vector<FileTimes>& Files() const { return files_; }

 private:
  void FromLine(std::string_view bytes, Time now);
  void StartPeer(bool download);
  void EndPeer();

  Pacing pacing_;
  std::filesystem::path link_;
  std::filesystem::path downloads_;
  std::vector<std::filesystem::path> uploads_;
  int master_ = -1;
  int slave_ = -1;
  pid_t peer_ = -1;
  bool peerDownloads_ = false;
  int peerSocket_ = -1;
  int downloadSessions_ = 0;
  int uploadSessions_ = 0;
  std::vector<int> exitCodes_;
  std::vector<FileTimes> files_;

  Time lastRead_;
  double budget_ = 0;       // bytes the line may deliver now
  std::string scanned_;     // the last bytes from the door, for patterns cut by a read
  std::string fromPeer_;    // the last bytes from rz, likewise
  std::string toPeer_;      // held for rz
  std::string toLine_;      // held for the door
  Time toPeerFrom_;         // toPeer_ is held until then
  Time toLineFrom_;         // toLine_ is held until then
  bool fileEnded_ = false;  // an end of data passed and rz has not said ready since
};

}  // namespace taviron::e2e
