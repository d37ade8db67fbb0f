// Hashing files on worker threads, results in order.
#include "ordered_digests.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_digest.h"
#include "file_lanes.h"
#include "input.h"
#include "read_ahead.h"

namespace brevimo_tool {
namespace {

// Files in the window per job, a pointer to the name and a result each:
// enough that a large file at the front of the window does not stop the
// workers hashing the small ones behind it for long. Many jobs share a
// window of at most kMaxWindow, still several files per lane.
constexpr std::size_t kWindowPerJob = 1024;
constexpr std::size_t kMaxWindow = std::size_t{1} << 16;

// A caller waiting for the oldest result wakes once this many more are
// done too (or all there are): one wake-up for a batch of small files.
constexpr std::uint64_t kWakeBatch = 128;

}  // namespace

OrderedDigests::OrderedDigests(const DigestAlgorithm& algorithm, std::size_t jobs)
    : algorithm_(algorithm),
      jobs_(std::max<std::size_t>(jobs, 1)),
      window_(jobs_ == 1 ? 1 : std::min(jobs_ * kWindowPerJob, kMaxWindow)) {}

OrderedDigests::~OrderedDigests() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (Worker& worker : workers_) worker.thread.join();
}

void OrderedDigests::Add(const std::string& name) {
  bool here = jobs_ == 1 || name == "-";
  // Workers start as files come, while none is idle: one file, one worker.
  if (!here && idle_workers_.load() == 0 && workers_.size() < jobs_) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!StartWorker() && workers_.empty()) here = true;  // hashed when taken
  }
  const std::uint64_t sequence = added_.load(std::memory_order_relaxed);
  Slot& slot = SlotOf(sequence);
  slot.name = &name;
  slot.done.store(false, std::memory_order_relaxed);
  slot.here = here;
  if (!here) for_workers_.fetch_add(1, std::memory_order_relaxed);
  // Publishes the slot; then an idle worker is woken. A worker going idle
  // counts itself before it looks for files one last time, so that one of
  // the two sees the other.
  added_.store(sequence + 1);
  if (!here && idle_workers_.load() > 0) {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_.notify_one();
  }
}

bool OrderedDigests::Full() const {
  return added_.load(std::memory_order_relaxed) - taken_ >= window_.size();
}

bool OrderedDigests::Ready() const {
  return taken_ < added_.load(std::memory_order_relaxed) &&
         SlotOf(taken_).done.load(std::memory_order_acquire);
}

FileDigest OrderedDigests::Take() {
  Slot& slot = SlotOf(taken_);
  if (slot.here) {
    // No worker touches this slot.
    if (buffer_.empty()) buffer_.resize(kChunkBytes);
    FileDigest result;
    if (jobs_ == 1) {
      result = DigestFile(*slot.name, algorithm_, buffer_);
    } else {
      if (!ahead_) ahead_ = std::make_unique<ReadAhead>();
      result = DigestFile(*slot.name, algorithm_, *ahead_, buffer_);
    }
    ++taken_;
    return result;
  }
  if (!slot.done.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> lock(mutex_);
    caller_waiting_ = true;
    awaited_first_ = taken_;
    awaited_last_ =
        std::min<std::uint64_t>(taken_ + kWakeBatch, added_.load(std::memory_order_relaxed)) - 1;
    done_.wait(lock, [this] { return Awaited(); });
    caller_waiting_ = false;
  }
  ++taken_;
  return slot.result;
}

bool OrderedDigests::Awaited() const {
  const Slot& last = SlotOf(awaited_last_);
  return SlotOf(awaited_first_).done.load(std::memory_order_acquire) &&
         (last.here || last.done.load(std::memory_order_acquire));
}

bool OrderedDigests::StartWorker() {
  // Called with the lock held. The hasher and its buffers are made here, so
  // that running out of memory is reported by the caller's thread.
  Worker worker;
  worker.lanes = std::make_unique<FileLanes>(algorithm_);
  FileLanes& lanes = *worker.lanes;
  workers_.reserve(jobs_);  // no reallocation once a thread runs
  try {
    worker.thread = std::thread([this, &lanes] { Work(lanes); });
  } catch (const std::exception&) {
    return false;  // the workers already started do the work
  }
  workers_.push_back(std::move(worker));
  return true;
}

void OrderedDigests::Work(FileLanes& lanes) {
  std::vector<FinishedFile> finished;
  finished.reserve(lanes.lanes());
  std::vector<std::uint64_t> starting;
  starting.reserve(lanes.lanes());
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    for (const FinishedFile& file : finished) {
      Slot& slot = SlotOf(file.tag);
      slot.result = file.result;
      slot.done.store(true, std::memory_order_release);
    }
    finished_ += finished.size();
    if (!finished.empty() && caller_waiting_ && Awaited()) done_.notify_one();
    finished.clear();

    // This worker's share of the files not yet done: an even split keeps
    // every worker busy to the end, even with only a few large files.
    const std::size_t workers = workers_.size();
    const std::size_t unfinished = for_workers_.load(std::memory_order_relaxed) - finished_;
    const std::size_t share =
        std::min(lanes.lanes(), std::max<std::size_t>(1, (unfinished + workers - 1) / workers));
    std::uint64_t added = added_.load(std::memory_order_acquire);
    while (!stop_ && next_ < added && lanes.busy() + starting.size() < share) {
      if (!SlotOf(next_).here) starting.push_back(next_);
      ++next_;
    }
    if (lanes.busy() == 0 && starting.empty()) {
      if (stop_) return;
      idle_workers_.fetch_add(1);
      if (added_.load() == next_) work_.wait(lock);
      idle_workers_.fetch_sub(1);
      continue;
    }
    const bool alone = next_ == added;
    lock.unlock();
    // A file's name stays as it is until its result is taken.
    for (const std::uint64_t sequence : starting) {
      lanes.Start(sequence, *SlotOf(sequence).name, finished);
    }
    starting.clear();
    if (lanes.busy() > 0) lanes.Step(alone, finished);
    lock.lock();
  }
}

}  // namespace brevimo_tool
