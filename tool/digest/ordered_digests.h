// Files hashed by worker threads, several at once on each, and their
// results handed back in the order the files were given, so that the
// caller reports exactly what a run that hashes one file after the other
// would report.
#ifndef BREVIMO_TOOL_DIGEST_ORDERED_DIGESTS_H_
#define BREVIMO_TOOL_DIGEST_ORDERED_DIGESTS_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tool/digest/file_digest.h"
#include "tool/digest/read_ahead.h"
#include "tool/system/descriptors.h"

namespace brevimo_tool {

class FileLanes;

// OrderedDigests takes files in order (Add) and gives back their results in
// the same order (Take).
//
// The calling thread opens and examines each file in order, one path
// lookup each (OpenInput), and never a file before every earlier one that
// is not a regular file (standard input, a pipe, a FIFO, a device) has been
// read to its end: a name is looked at as a run that reads one file after
// the other would look at it, whatever was written or made meanwhile by
// whoever feeds that input. Regular files with bytes in them go to worker
// threads, several at once on each, by their descriptors; the calling
// thread reads the others itself: at once the files that cannot keep it
// waiting (empty, /proc, a directory), and the others when their results
// are taken, after the output so far is written out, so that a reader of it
// that feeds the input in turn is never kept waiting.
//
// Threads only where they pay: workers start once enough files or bytes
// wait for them, as many as |jobs|; until then, and whatever no worker has
// taken when its result is wanted, the calling thread hashes the files
// itself. One file, or a few small ones, start no thread. With one job the
// calling thread hashes each file when it takes its result: the sequential
// tool.
//
// Resources are bounded, and never fail a file that one job would read:
// memory (a window of files added and not yet taken; the workers' fixed
// buffers: a worker that cannot have them, or its thread, is not started;
// the calling thread's buffer, smaller where memory is short), and open
// files (those free when the object is made, a few kept spare; an open
// that finds no descriptor free while files are in flight waits for one to
// close, so that it fails only where one job's would).
//
// The caller's thread alone calls the methods.
class OrderedDigests {
 public:
  // REQUIRES: |algorithm| outlives the object; |jobs| >= 1. |expected| is
  // how many files will be added at most, 0 when unknown: the window need
  // not be larger.
  OrderedDigests(const DigestAlgorithm& algorithm, std::size_t jobs, std::size_t expected = 0);
  // Stops the workers after the files in flight, and closes what is open.
  ~OrderedDigests();
  OrderedDigests(const OrderedDigests&) = delete;
  OrderedDigests& operator=(const OrderedDigests&) = delete;

  // Add queues the file |name| ("-": standard input), which is not copied,
  // and opens and examines what it may. REQUIRES: !Full(); |name| stays as
  // it is until the file's result is taken.
  void Add(const std::string& name);

  // Full tells whether the window is full: a result must be taken before
  // the next file is added.
  bool Full() const;

  // Ready tells whether the result of the oldest file not yet taken is
  // known, so that Take returns at once.
  bool Ready() const;

  // Settled tells whether every file added has been opened and examined,
  // and each that is not a regular file read: whatever comes next may be
  // opened (the next list of a check).
  bool Settled() const;

  // Take returns the result of the oldest file added and not yet taken,
  // reading it first when it is the calling thread's, or waiting for its
  // worker. REQUIRES: such a file.
  FileDigest Take();

 private:
  // Who hashes a file, once it is examined.
  enum class Owner : std::uint8_t {
    kUnexamined,  // not yet opened
    kKnown,       // its result is known: it failed to open, or was read at once
    kCaller,      // standard input or another stream, read when taken
    kWorkers,     // a regular file, for the workers (or the calling thread)
  };
  struct Slot {
    const std::string* name = nullptr;
    OpenedInput input;
    FileDigest result;
    // Set by a worker, with the lock held, once |result| is written; read
    // by the caller without it.
    std::atomic<bool> done{false};
    Owner owner = Owner::kUnexamined;
  };
  struct Worker;

  Slot& SlotOf(std::uint64_t sequence) { return window_[sequence % window_.size()]; }
  const Slot& SlotOf(std::uint64_t sequence) const { return window_[sequence % window_.size()]; }
  // Examine opens and examines the files added while it may: up to a
  // stream not yet read, or while no descriptor is free.
  void Examine();
  // ExamineOne examines the oldest file not yet examined; false when it
  // must wait for a descriptor.
  bool ExamineOne();
  // ForWorkers queues the slot |sequence|, a regular file, for the workers.
  void ForWorkers(std::uint64_t sequence, std::uint64_t size);
  // WakeWorkers wakes the idle workers when files wait for them.
  void WakeWorkers();
  // BatchWaits tells an idle worker, with the lock held, whether to start:
  // enough files wait for it (of the |pushed| so far), or the calling
  // thread waits.
  bool BatchWaits(std::uint64_t pushed) const;
  // Awaited tells whether what the waiting caller waits for is done.
  bool Awaited() const;
  // StartWorker starts one more worker; false when none can be started.
  bool StartWorker();
  void Work(Worker& worker);  // a worker thread
  // InFlight returns how many descriptors are in flight, |closes| being
  // the workers' closes seen.
  std::size_t InFlight(std::uint64_t closes) const;
  // ClosedHere counts a descriptor in flight that the calling thread closed.
  void ClosedHere();
  // DigestHere hashes |input| on the calling thread, and closes it.
  FileDigest DigestHere(OpenedInput& input);

  const DigestAlgorithm& algorithm_;
  const std::size_t jobs_;
  // Descriptors in flight, opened and not yet closed, at most.
  std::size_t max_in_flight_ = 1;
  bool cannot_start_ = false;  // a worker could not be started: no more tries

  mutable std::mutex mutex_;
  std::condition_variable work_;  // workers wait for files, or the end
  std::condition_variable done_;  // the caller waits for the oldest result
  // The files added and not yet taken, a ring indexed by their sequence
  // numbers: [taken_, added_) is in the window, [taken_, examined_) has
  // been examined. The caller alone writes a slot, before it publishes its
  // examination by raising pushed_ (for a worker's file).
  std::vector<Slot> window_;
  std::uint64_t added_ = 0;
  std::uint64_t examined_ = 0;
  std::uint64_t taken_ = 0;
  // The sequence numbers of the workers' files, in order: [claimed_,
  // pushed_) wait for a worker, or the calling thread.
  std::vector<std::uint64_t> queue_;
  std::atomic<std::uint64_t> pushed_{0};
  std::uint64_t claimed_ = 0;                    // with the lock
  std::uint64_t finished_ = 0;                   // claimed and done, with the lock
  std::atomic<std::uint64_t> claimed_count_{0};  // claimed_, read without the lock
  std::atomic<std::uint64_t> bytes_pushed_{0};   // written by the caller alone
  std::atomic<std::uint64_t> bytes_claimed_{0};
  // The descriptors opened by the caller for files it reads later or hands
  // to the workers, those it closed, and those the workers closed (raised
  // with the lock): the difference is in flight.
  std::uint64_t opened_ = 0;
  std::uint64_t closed_here_ = 0;
  std::atomic<std::uint64_t> closes_{0};
  // The examination waits for a stream to be read, or for a descriptor
  // (then for closes_ to pass stall_closes_, or one closed here).
  bool stream_pending_ = false;
  bool stalled_ = false;
  std::uint64_t stall_closes_ = 0;
  std::atomic<std::size_t> idle_workers_{0};
  // While the caller waits: for the oldest file, and for a later one, so
  // that it wakes once for a batch of results rather than for each; or for
  // a close, when the examination waits for a descriptor.
  bool caller_waiting_ = false;
  bool wake_on_close_ = false;
  std::uint64_t awaited_first_ = 0;
  std::uint64_t awaited_last_ = 0;
  bool stop_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;  // changed by the caller, with the lock

  // The calling thread's own, for the files it hashes.
  DigestBuffer buffer_;
  ReadAhead ahead_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_DIGEST_ORDERED_DIGESTS_H_
