// Hashing files on worker threads, results in order.
#include "tool/digest/ordered_digests.h"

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

#include "tool/cli/output.h"
#include "tool/digest/file_digest.h"
#include "tool/digest/file_lanes.h"
#include "tool/digest/read_ahead.h"
#include "tool/input/file_reader.h"
#include "tool/system/descriptors.h"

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

// Workers start once this many files, or bytes, wait for them: below, the
// calling thread hashes them sooner than a thread would start (a thread
// costs about as much as hashing a few small files).
constexpr std::uint64_t kWorkerStartFiles = 16;
constexpr std::uint64_t kWorkerStartBytes = std::uint64_t{1} << 20;

// Descriptors left free beside the files in flight, for the run's own.
constexpr std::size_t kSpareDescriptors = 4;

// An idle worker is woken once this many files wait (or kWorkerStartBytes),
// or when the calling thread is about to wait.
constexpr std::uint64_t kWorkerWakeFiles = 32;

}  // namespace

// A worker: its hasher and buffers, and its lists of files, all allocated
// before its thread starts.
struct OrderedDigests::Worker {
  explicit Worker(const DigestAlgorithm& algorithm) : lanes(algorithm) {
    finished.reserve(brevimo::crypto::Sha256MultiBuffer::kMaxLanes);
    starting.reserve(brevimo::crypto::Sha256MultiBuffer::kMaxLanes);
  }
  FileLanes lanes;
  std::vector<FinishedFile> finished;
  std::vector<std::uint64_t> starting;
  std::thread thread;
};

OrderedDigests::OrderedDigests(const DigestAlgorithm& algorithm, std::size_t jobs,
                               std::size_t expected)
    : algorithm_(algorithm), jobs_(std::max<std::size_t>(jobs, 1)) {
  std::size_t size = jobs_ == 1 ? 1 : std::min(jobs_ * kWindowPerJob, kMaxWindow);
  if (expected > 0) size = std::min(size, expected);
  // A smaller window where memory is short (results wait more often), and
  // one that leaves what one job would need.
  for (;; size /= 2) {
    try {
      window_ = std::vector<Slot>(size);
      queue_.assign(size, 0);
      if (size == 1 || MemoryToSpare(kHeadroomBytes)) break;
    } catch (const std::bad_alloc&) {
      if (size == 1) throw;  // one job would fail too
    }
    window_ = std::vector<Slot>();
    queue_ = std::vector<std::uint64_t>();
  }
  // The descriptors free, but a few left to the run's own (a list, a pipe
  // of the runtime's).
  if (window_.size() > 1) {
    const std::size_t free = DescriptorsFree();
    max_in_flight_ =
        std::min(window_.size(), free > kSpareDescriptors ? free - kSpareDescriptors : 1);
  }
}

OrderedDigests::~OrderedDigests() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (const std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
  for (std::uint64_t sequence = taken_; sequence < examined_; ++sequence) {
    CloseInput(SlotOf(sequence).input);  // left unread, had the run ended early
  }
}

void OrderedDigests::Add(const std::string& name) {
  Slot& slot = SlotOf(added_);
  slot.name = &name;
  slot.input = OpenedInput();
  slot.result = FileDigest();
  slot.done.store(false, std::memory_order_relaxed);
  slot.owner = Owner::kUnexamined;
  ++added_;
  Examine();
}

bool OrderedDigests::Full() const { return added_ - taken_ >= window_.size(); }

bool OrderedDigests::Ready() const {
  if (taken_ >= examined_) return false;
  const Slot& slot = SlotOf(taken_);
  return slot.owner == Owner::kKnown ||
         (slot.owner == Owner::kWorkers && slot.done.load(std::memory_order_acquire));
}

bool OrderedDigests::Settled() const { return examined_ == added_ && !stream_pending_; }

void OrderedDigests::Examine() {
  while (examined_ < added_ && !stream_pending_) {
    if (stalled_ && closes_.load() == stall_closes_) return;  // no descriptor freed since
    stalled_ = !ExamineOne();
    if (stalled_) return;
  }
}

bool OrderedDigests::ExamineOne() {
  const std::uint64_t sequence = examined_;
  Slot& slot = SlotOf(sequence);
  if (*slot.name == "-") {
    slot.input = StandardInput();
    slot.owner = Owner::kCaller;
    stream_pending_ = true;
    ++examined_;
    return true;
  }
  const std::uint64_t closes = closes_.load();
  if (InFlight(closes) >= max_in_flight_) {
    stall_closes_ = closes;
    return false;
  }
  int error_number = 0;
  if (!OpenInput(*slot.name, slot.input, error_number)) {
    // Without a descriptor while others are in flight: one will close. With
    // none in flight, the failure is the one a single job would meet.
    if (OutOfDescriptors(error_number) && (InFlight(closes) > 0 || closes_.load() != closes)) {
      stall_closes_ = closes;
      return false;
    }
    slot.result.error_number = error_number;
    slot.owner = Owner::kKnown;
    ++examined_;
    return true;
  }
  switch (slot.input.kind) {
    case InputKind::kRegular:
      ++opened_;
      slot.owner = Owner::kWorkers;
      ++examined_;
      ForWorkers(sequence, slot.input.size);
      break;
    case InputKind::kImmediate:
      // Its reads wait for nothing: read now, so that the files after it
      // may be examined.
      slot.result = DigestHere(slot.input);
      slot.owner = Owner::kKnown;
      ++examined_;
      break;
    case InputKind::kStream:
      // Read in its turn; nothing after it is examined until then.
      ++opened_;
      slot.owner = Owner::kCaller;
      stream_pending_ = true;
      ++examined_;
      break;
  }
  return true;
}

void OrderedDigests::ForWorkers(std::uint64_t sequence, std::uint64_t size) {
  const std::uint64_t pushed = pushed_.load(std::memory_order_relaxed);
  queue_[pushed % queue_.size()] = sequence;
  bytes_pushed_.store(bytes_pushed_.load(std::memory_order_relaxed) + size,
                      std::memory_order_relaxed);
  // Publishes the slot; then an idle worker is woken. A worker going idle
  // counts itself before it looks for files one last time, so that one of
  // the two sees the other.
  pushed_.store(pushed + 1);
  if (jobs_ > 1 && !cannot_start_ && workers_.size() < jobs_ && idle_workers_.load() == 0) {
    const std::uint64_t files = pushed + 1 - claimed_count_.load(std::memory_order_relaxed);
    const std::uint64_t bytes = bytes_pushed_.load(std::memory_order_relaxed) -
                                bytes_claimed_.load(std::memory_order_relaxed);
    if (files >= kWorkerStartFiles || bytes >= kWorkerStartBytes) {
      const std::lock_guard<std::mutex> lock(mutex_);
      StartWorker();
    }
  }
  // An idle worker is woken for a batch of files, not for each: a wake-up
  // costs about what a small file does.
  if (idle_workers_.load() > 0 &&
      (pushed + 1 - claimed_count_.load(std::memory_order_relaxed) >= kWorkerWakeFiles ||
       bytes_pushed_.load(std::memory_order_relaxed) -
               bytes_claimed_.load(std::memory_order_relaxed) >=
           kWorkerStartBytes)) {
    WakeWorkers();
  }
}

void OrderedDigests::WakeWorkers() {
  if (idle_workers_.load() == 0 || pushed_.load() == claimed_count_.load()) return;
  // One at a time: a worker woken takes a batch, and the next batch wakes
  // the next one.
  const std::lock_guard<std::mutex> lock(mutex_);
  work_.notify_one();
}

bool OrderedDigests::BatchWaits(std::uint64_t pushed) const {
  const std::uint64_t files = pushed - claimed_;
  return files > 0 && (files >= kWorkerWakeFiles || caller_waiting_ || stop_ ||
                       bytes_pushed_.load(std::memory_order_relaxed) -
                               bytes_claimed_.load(std::memory_order_relaxed) >=
                           kWorkerStartBytes);
}

FileDigest OrderedDigests::Take() {
  // The oldest file may not be examined yet only when no descriptor was
  // free: nothing before it is in flight now.
  while (taken_ == examined_) {
    stalled_ = false;
    Examine();
  }
  Slot& slot = SlotOf(taken_);
  FileDigest result;
  switch (slot.owner) {
    case Owner::kUnexamined:  // not reached: examined above
    case Owner::kKnown:
      result = slot.result;
      break;
    case Owner::kCaller: {
      // Its reads may wait for whoever feeds it, who may wait for the
      // output so far.
      WakeWorkers();
      FlushOutput();
      const bool counted = slot.input.owned;
      result = DigestHere(slot.input);
      if (counted) ClosedHere();
      stream_pending_ = false;
      break;
    }
    case Owner::kWorkers: {
      if (slot.done.load(std::memory_order_acquire)) {
        result = slot.result;  // the common case: no lock
        break;
      }
      WakeWorkers();  // whatever waits for them, before this thread waits
      std::unique_lock<std::mutex> lock(mutex_);
      if (claimed_ < pushed_.load(std::memory_order_relaxed) &&
          queue_[claimed_ % queue_.size()] == taken_) {
        // No worker took it yet: hashed here, at once.
        ++claimed_;
        ++finished_;
        claimed_count_.store(claimed_, std::memory_order_relaxed);
        bytes_claimed_.fetch_add(slot.input.size, std::memory_order_relaxed);
        lock.unlock();
        result = DigestHere(slot.input);
        ClosedHere();
        break;
      }
      while (!slot.done.load(std::memory_order_acquire)) {
        caller_waiting_ = true;
        // An idle worker that waits for a batch takes what there is now.
        if (idle_workers_.load() > 0 && claimed_ < pushed_.load()) work_.notify_all();
        wake_on_close_ = stalled_;
        awaited_first_ = taken_;
        awaited_last_ = std::min<std::uint64_t>(taken_ + kWakeBatch, examined_) - 1;
        done_.wait(lock, [this] {
          return Awaited() || (wake_on_close_ && closes_.load() != stall_closes_);
        });
        caller_waiting_ = false;
        wake_on_close_ = false;
        if (!slot.done.load(std::memory_order_acquire)) {
          // A descriptor was freed: more files for the workers meanwhile.
          lock.unlock();
          Examine();
          lock.lock();
        }
      }
      result = slot.result;
      break;
    }
  }
  ++taken_;
  Examine();
  return result;
}

std::size_t OrderedDigests::InFlight(std::uint64_t closes) const {
  return static_cast<std::size_t>(opened_ - closed_here_ - closes);
}

void OrderedDigests::ClosedHere() {
  ++closed_here_;
  stalled_ = false;  // a descriptor is free again
}

FileDigest OrderedDigests::DigestHere(OpenedInput& input) {
  FileReader reader;
  reader.Adopt(input);
  return DigestInput(reader, algorithm_, buffer_, jobs_ > 1 ? &ahead_ : nullptr);
}

bool OrderedDigests::Awaited() const {
  const Slot& last = SlotOf(awaited_last_);
  return SlotOf(awaited_first_).done.load(std::memory_order_acquire) &&
         (last.owner != Owner::kWorkers || last.done.load(std::memory_order_acquire));
}

bool OrderedDigests::StartWorker() {
  // Called with the lock held. Everything a worker needs is allocated here,
  // before its thread starts: without memory, or a thread, the workers
  // already started (or the calling thread) do the work.
  try {
    workers_.reserve(jobs_);  // no reallocation once a thread runs
    auto worker = std::make_unique<Worker>(algorithm_);
    if (!MemoryToSpare(kThreadStackBytes + kHeadroomBytes)) {
      cannot_start_ = true;
      return false;
    }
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
    if (!finished.empty()) {
      for (const FinishedFile& file : finished) {
        Slot& slot = SlotOf(file.tag);
        slot.result = file.result;
        slot.done.store(true, std::memory_order_release);
      }
      // Each was closed.
      finished_ += finished.size();
      closes_.fetch_add(finished.size());
      if (caller_waiting_ && (wake_on_close_ || Awaited())) done_.notify_one();
      finished.clear();
    }

    // This worker's share of the files not yet done: an even split keeps
    // every worker busy to the end, even with only a few large files.
    // An idle worker starts on a batch, that fills its lanes, or on what
    // there is once the calling thread waits for it.
    const std::uint64_t pushed = pushed_.load();
    const std::size_t workers = workers_.size();
    const auto unfinished = static_cast<std::size_t>(pushed - finished_);
    const std::size_t share =
        std::min(lanes.lanes(), std::max<std::size_t>(1, (unfinished + workers - 1) / workers));
    const bool claim = lanes.busy() > 0 || BatchWaits(pushed);
    while (!stop_ && claim && claimed_ < pushed && lanes.busy() + starting.size() < share) {
      const std::uint64_t sequence = queue_[claimed_ % queue_.size()];
      starting.push_back(sequence);
      bytes_claimed_.fetch_add(SlotOf(sequence).input.size, std::memory_order_relaxed);
      ++claimed_;
    }
    claimed_count_.store(claimed_, std::memory_order_relaxed);
    if (lanes.busy() == 0 && starting.empty()) {
      if (stop_) return;
      idle_workers_.fetch_add(1);
      if (!BatchWaits(pushed_.load())) work_.wait(lock);
      idle_workers_.fetch_sub(1);
      continue;
    }
    const bool alone = claimed_ == pushed;
    lock.unlock();
    // The slot of a file claimed is the worker's until its result is
    // published.
    for (const std::uint64_t sequence : starting) lanes.Start(sequence, SlotOf(sequence).input);
    starting.clear();
    if (lanes.busy() > 0) lanes.Step(alone, finished);
    lock.lock();
  }
}

}  // namespace brevimo_tool
