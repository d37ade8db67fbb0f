// Hashing files on worker threads, results in order.
#include "digest/ordered_digests.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/output.h"
#include "digest/file_digest.h"
#include "digest/file_lanes.h"
#include "digest/open_file_count.h"
#include "digest/read_ahead.h"
#include "system/descriptors.h"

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

// Descriptors left to the calling thread (a list, a file it reads itself)
// and the run's own, beside the workers' files.
constexpr std::size_t kCallerDescriptors = 4;

}  // namespace

// A worker: its hasher and buffers, and its lists of files, all allocated
// before its thread starts.
struct OrderedDigests::Worker {
  Worker(const DigestAlgorithm& algorithm, std::size_t max_open, OpenFileCount& open_files)
      : lanes(algorithm, max_open, open_files) {
    finished.reserve(brevimo::crypto::Sha256MultiBuffer::kMaxLanes);
    starting.reserve(brevimo::crypto::Sha256MultiBuffer::kMaxLanes);
  }
  FileLanes lanes;
  std::vector<FinishedFile> finished;
  std::vector<std::uint64_t> starting;
  std::thread thread;
};

OrderedDigests::OrderedDigests(const DigestAlgorithm& algorithm, std::size_t jobs)
    : algorithm_(algorithm), jobs_(std::max<std::size_t>(jobs, 1)) {
  // A smaller window where memory is short: results wait more often.
  for (std::size_t size = jobs_ == 1 ? 1 : std::min(jobs_ * kWindowPerJob, kMaxWindow);;
       size /= 2) {
    try {
      window_ = std::vector<Slot>(size);
      break;
    } catch (const std::bad_alloc&) {
      if (size == 1) throw;  // one job would fail too
    }
  }
  if (jobs_ > 1) {
    const std::size_t left = DescriptorsLeft();
    const std::size_t for_workers = left > kCallerDescriptors ? left - kCallerDescriptors : 0;
    max_workers_ = std::min(jobs_, for_workers);
    if (max_workers_ > 0) files_per_worker_ = for_workers / max_workers_;
  }
}

OrderedDigests::~OrderedDigests() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (const std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
}

void OrderedDigests::Add(const std::string& name) {
  bool here = max_workers_ == 0 || name == "-";
  // Workers start as files come, while none is idle: one file, one worker.
  if (!here && idle_workers_.load() == 0 && workers_.size() < max_workers_ && !cannot_start_) {
    const std::lock_guard<std::mutex> lock(mutex_);
    StartWorker();
  }
  if (workers_.empty()) here = true;  // hashed when taken
  const std::uint64_t sequence = added_.load(std::memory_order_relaxed);
  Slot& slot = SlotOf(sequence);
  slot.name = &name;
  slot.done.store(false, std::memory_order_relaxed);
  slot.in_order = false;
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
    const FileDigest result = DigestHere(*slot.name);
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
  const FileDigest result = slot.in_order ? DigestHere(*slot.name) : slot.result;
  ++taken_;
  return result;
}

FileDigest OrderedDigests::DigestHere(const std::string& name) {
  if (name != "-") {
    FileDigest missing;
    const FileKind kind = KindOfFile(name, missing.error_number);
    if (kind == FileKind::kMissing) return missing;  // as its open would fail
    if (kind == FileKind::kOther) FlushOutput();
  } else {
    FlushOutput();
  }
  if (buffer_.empty()) buffer_.resize(kDigestBufferBytes);
  if (jobs_ > 1 && !ahead_) {
    try {
      ahead_ = std::make_unique<ReadAhead>();
    } catch (const std::bad_alloc&) {
      // Read without help, as one job reads.
    }
  }
  if (!ahead_) return DigestFile(name, algorithm_, buffer_);
  return DigestFile(name, algorithm_, *ahead_, buffer_);
}

bool OrderedDigests::Awaited() const {
  const Slot& last = SlotOf(awaited_last_);
  return SlotOf(awaited_first_).done.load(std::memory_order_acquire) &&
         (last.here || last.done.load(std::memory_order_acquire));
}

bool OrderedDigests::StartWorker() {
  // Called with the lock held. Everything a worker needs is allocated here,
  // before its thread starts: without memory, or a thread, the workers
  // already started (or the calling thread) do the work.
  try {
    workers_.reserve(max_workers_);  // no reallocation once a thread runs
    auto worker = std::make_unique<Worker>(algorithm_, files_per_worker_, open_files_);
    Worker& started = *worker;
    started.thread = std::thread([this, &started] { Work(started); });
    workers_.push_back(std::move(worker));
  } catch (const std::exception&) {
    cannot_start_ = true;
    return false;
  }
  return true;
}

void OrderedDigests::Work(Worker& worker) {
  FileLanes& lanes = worker.lanes;
  std::vector<FinishedFile>& finished = worker.finished;
  std::vector<std::uint64_t>& starting = worker.starting;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    for (const FinishedFile& file : finished) {
      Slot& slot = SlotOf(file.tag);
      slot.result = file.result;
      slot.in_order = file.in_order;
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
    for (const std::uint64_t sequence : starting) lanes.Start(sequence, *SlotOf(sequence).name);
    starting.clear();
    if (lanes.busy() > 0) lanes.Step(alone, finished);
    lock.lock();
  }
}

}  // namespace brevimo_tool
