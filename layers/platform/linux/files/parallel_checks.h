// A batch of independent checks split between the calling thread and a few
// worker threads, for the directory search's per-name system calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace taviron::platform::linux_host {

// The workers start at the first batch, every signal blocked in them (the
// door's signal handling stays with its own thread), and wait on a condition
// variable while there is nothing to check. Finish returns only once every
// item is checked and no worker is inside the batch any more, so between
// batches no worker touches the caller's data or holds any lock of the
// process: at most one woken late takes this object's own mutex to go back
// to sleep. A forked child that runs another program is thus unaffected.
// Workers allocate nothing while they check. Used from one thread at a time.
//
// A batch may grow while it runs: the caller opens it, publishes the items
// it has ready as it goes, and finishes it with the last count; the workers
// check what is published meanwhile, so their waking overlaps the caller's
// own work.
class ParallelChecks {
 public:
  // Checks the items [begin, end) of the batch described by `context` on
  // the thread numbered `helper`: 0 for the caller, 1 to kMostWorkers for
  // the workers, so that a piece may keep something of its own per thread.
  using Piece = void (*)(void* context, unsigned helper, std::size_t begin, std::size_t end);
  // Items per piece taken at a time: small enough that the caller rarely
  // waits long for a worker's last piece.
  static constexpr std::size_t kPieceSize = 8;
  // At most this many workers beside the calling thread.
  static constexpr unsigned kMostWorkers = 3;
  static constexpr unsigned kMostHelpers = kMostWorkers + 1;
  static constexpr const char* kThreadName = "taviron-check";
  // Items published between two wakings of sleeping workers.
  static constexpr std::size_t kWakeEvery = 32;

  ParallelChecks() = default;
  ~ParallelChecks();
  ParallelChecks(const ParallelChecks&) = delete;
  ParallelChecks& operator=(const ParallelChecks&) = delete;

  // Opens a batch whose items [0, ready) may be checked now.
  void Open(Piece piece, void* context, std::size_t ready);
  // Items [0, ready) may be checked now; their data stays as it is until
  // the batch is finished.
  void Publish(std::size_t ready);
  // The batch holds the items [0, count): the caller checks what is left
  // and returns once the batch has settled.
  void Finish(std::size_t count);
  // A whole batch at once.
  void Run(std::size_t count, Piece piece, void* context) {
    Open(piece, context, count);
    Finish(count);
  }
  // The workers started so far.
  std::size_t Workers() const { return workers_.size(); }

 private:
  void StartWorkers();
  void Work(unsigned helper);
  // Whether the worker may take a piece now: a whole piece is published,
  // and, once the batch is complete, the last pieces stay with the caller.
  bool PieceFor(unsigned helper, std::size_t begin) const;
  // Takes pieces of the current batch until none is left for `helper`.
  void TakePieces(unsigned helper);

  bool started_ = false;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;     // workers wait here for items
  std::condition_variable settled_;  // the caller waits here for the last worker out
  // Guarded by mutex_.
  bool stopping_ = false;
  bool open_ = false;                     // the current batch still takes workers
  std::size_t inside_ = 0;                // workers taking pieces of the current batch
  std::atomic<std::size_t> sleeping_{0};  // workers waiting on wake_, changed under mutex_
  // Set under mutex_ when a batch opens and kept until it has settled.
  Piece piece_ = nullptr;
  void* context_ = nullptr;
  // Stored under mutex_, read by the workers as they take pieces.
  std::atomic<std::size_t> ready_{0};
  std::atomic<bool> complete_{false};
  std::atomic<std::size_t> nextItem_{0};
  std::size_t wokenAt_ = 0;  // the items ready when the workers were last woken
};

}  // namespace taviron::platform::linux_host
