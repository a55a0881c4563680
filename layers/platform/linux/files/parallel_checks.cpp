// Splits a batch of checks between the caller and the worker threads; see
// the header for what holds between batches.
#include "layers/platform/linux/files/parallel_checks.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <system_error>

namespace taviron::platform::linux_host {

namespace {

// One worker fewer than the processors this process may run on, and at most
// kMostWorkers: none on a single processor.
unsigned WorkersWanted() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  const int count = CPU_COUNT(&cpus);
  return count <= 1 ? 0 : std::min<unsigned>(ParallelChecks::kMostWorkers, count - 1);
}

}  // namespace

ParallelChecks::~ParallelChecks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelChecks::StartWorkers() {
  started_ = true;
  const unsigned wanted = WorkersWanted();
  if (wanted == 0) return;
  workers_.reserve(wanted);
  // A new thread takes its creator's signal mask: the workers block every
  // signal, so that each signal still goes to the door's own thread.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (unsigned n = 1; n <= wanted; ++n) {
      workers_.emplace_back([this, n] { Work(n); });
      // Named for the sysop's process listings (ps -L, top -H), here rather
      // than in the thread, so that the name is there before it first runs.
      ::pthread_setname_np(workers_.back().native_handle(), kThreadName);
    }
  } catch (const std::system_error&) {
    // Fewer workers, or none: the caller takes the pieces left.
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool ParallelChecks::PieceFor(unsigned helper, std::size_t begin) const {
  const std::size_t ready = ready_.load();
  if (helper == 0) return begin < ready;
  // Once the batch is complete a worker leaves the last two pieces to the
  // caller: they take longer than the worker's own last piece, so the caller
  // seldom finds a worker still inside and has to sleep until it leaves.
  const std::size_t after = complete_.load(std::memory_order_relaxed) ? 3 * kPieceSize : kPieceSize;
  return begin + after <= ready;
}

void ParallelChecks::TakePieces(unsigned helper) {
  std::size_t begin = nextItem_.load(std::memory_order_relaxed);
  while (PieceFor(helper, begin)) {
    if (!nextItem_.compare_exchange_weak(begin, begin + kPieceSize, std::memory_order_relaxed)) {
      continue;
    }
    const std::size_t ready = ready_.load(std::memory_order_acquire);
    piece_(context_, helper, begin, std::min(begin + kPieceSize, ready));
    begin = nextItem_.load(std::memory_order_relaxed);
  }
}

void ParallelChecks::Work(unsigned helper) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++sleeping_;
    wake_.wait(lock, [&] {
      return stopping_ || (open_ && PieceFor(helper, nextItem_.load(std::memory_order_relaxed)));
    });
    --sleeping_;
    if (stopping_) return;
    ++inside_;
    lock.unlock();
    TakePieces(helper);
    lock.lock();
    // The mutex stays held from here into the wait, so that once the caller
    // holds it again this worker holds nothing.
    if (--inside_ == 0 && !open_) settled_.notify_one();
  }
}

void ParallelChecks::Open(Piece piece, void* context, std::size_t ready) {
  if (!started_) StartWorkers();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    piece_ = piece;
    context_ = context;
    nextItem_.store(0, std::memory_order_relaxed);
    complete_.store(false, std::memory_order_relaxed);
    ready_.store(ready, std::memory_order_release);
    open_ = !workers_.empty();
  }
  wokenAt_ = ready;
  if (!workers_.empty()) wake_.notify_all();
}

void ParallelChecks::Publish(std::size_t ready) {
  ready_.store(ready);
  // Waking a thread costs the caller a system call, and the thread takes a
  // while to come: sleeping workers are woken only for a good number of new
  // items. A worker about to sleep has counted itself in sleeping_ before it
  // looks at ready_, so one of the two sees the other.
  if (sleeping_.load() == 0 || ready < wokenAt_ + kWakeEvery) return;
  wokenAt_ = ready;
  { std::lock_guard<std::mutex> lock(mutex_); }  // a worker past its look now waits
  wake_.notify_all();
}

void ParallelChecks::Finish(std::size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    complete_.store(true, std::memory_order_relaxed);
    ready_.store(count, std::memory_order_release);
  }
  TakePieces(0);
  std::unique_lock<std::mutex> lock(mutex_);
  open_ = false;
  settled_.wait(lock, [&] { return inside_ == 0; });
}

}  // namespace taviron::platform::linux_host
