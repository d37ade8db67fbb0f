// Files hashed by worker threads, several at once on each, and their
// results handed back in the order the files were given, so that the
// caller reports exactly what a run that hashes one file after the other
// would report.
#ifndef BREVIMO_TOOL_ORDERED_DIGESTS_H_
#define BREVIMO_TOOL_ORDERED_DIGESTS_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "digest/file_digest.h"
#include "digest/open_file_count.h"
#include "digest/read_ahead.h"

namespace brevimo_tool {

class FileLanes;

// OrderedDigests takes files in order (Add) and gives back their results in
// the same order (Take). With one job the calling thread hashes each file
// when it takes its result: the sequential tool, with no other thread.
// With more, up to |jobs| worker threads, started as files come, hash them
// meanwhile, each keeping several files in flight on the lanes of its
// hasher; files are spread evenly over them, so that a few large files
// keep every worker busy. Standard input ("-"), and every file that is not
// a regular file with bytes in it (a pipe, a FIFO, a device, a /proc
// file), is hashed by the calling thread when it takes the result, so that
// all of them are read in order, as one file after the other would be,
// with the help of a read-ahead thread. Before a read that may block
// (standard input, a FIFO) the output so far is written out, so that a
// reader of it that feeds the input in turn is never kept waiting.
//
// Resources are bounded, and never fail a file that one job would read:
// memory (a window of files added and not yet taken, the workers' fixed
// buffers; a worker that cannot have them is not started, as one whose
// thread cannot start), and open files (below the process's limit,
// measured when the object is made: fewer workers, fewer files each; an
// open that still finds none free waits for another file to close).
//
// The caller's thread alone calls Add, Full, Ready and Take.
class OrderedDigests {
 public:
  // REQUIRES: |algorithm| outlives the object; |jobs| >= 1.
  OrderedDigests(const DigestAlgorithm& algorithm, std::size_t jobs);
  // Stops the workers after the files in flight.
  ~OrderedDigests();
  OrderedDigests(const OrderedDigests&) = delete;
  OrderedDigests& operator=(const OrderedDigests&) = delete;

  // Add queues the file |name|, which is not copied. REQUIRES: !Full();
  // |name| stays as it is until the file's result is taken.
  void Add(const std::string& name);

  // Full tells whether the window is full: a result must be taken before
  // the next file is added.
  bool Full() const;

  // Ready tells whether the oldest file not yet taken has been hashed by a
  // worker, so that Take returns at once.
  bool Ready() const;

  // Take returns the result of the oldest file added and not yet taken,
  // hashing it first when it is the calling thread's, or waiting for its
  // worker. REQUIRES: such a file.
  FileDigest Take();

 private:
  struct Slot {
    const std::string* name = nullptr;
    FileDigest result;
    // Set by a worker, with the lock held, once |result| and |in_order|
    // are written; read by the caller without it.
    std::atomic<bool> done{false};
    bool in_order = false;  // left by a worker to the calling thread
    bool here = false;      // hashed by the calling thread
  };
  struct Worker;

  Slot& SlotOf(std::uint64_t sequence) { return window_[sequence % window_.size()]; }
  const Slot& SlotOf(std::uint64_t sequence) const { return window_[sequence % window_.size()]; }
  // Awaited tells whether what the waiting caller waits for is done.
  bool Awaited() const;
  // StartWorker starts one more worker; false when none can be started.
  bool StartWorker();
  void Work(Worker& worker);  // a worker thread
  // DigestHere hashes the file |name| on the calling thread.
  FileDigest DigestHere(const std::string& name);

  const DigestAlgorithm& algorithm_;
  const std::size_t jobs_;
  // Workers that may run, and files each may hold open: within the
  // descriptors left when the object was made.
  std::size_t max_workers_ = 0;
  std::size_t files_per_worker_ = 1;
  bool cannot_start_ = false;  // a worker could not be started: no more tries
  OpenFileCount open_files_;

  mutable std::mutex mutex_;
  std::condition_variable work_;  // workers wait for files, or the end
  std::condition_variable done_;  // the caller waits for the oldest result
  // The files added and not yet taken, a ring indexed by their sequence
  // numbers: [taken_, added_) is in the window, [next_, added_) waits for a
  // worker. The caller alone writes a slot, before it publishes it by
  // raising added_, and taken_; workers take files with the lock held.
  std::vector<Slot> window_;
  std::atomic<std::uint64_t> added_{0};
  std::uint64_t taken_ = 0;  // the caller's
  std::uint64_t next_ = 0;   // with the lock
  // Files for the workers: added, and done (with the lock).
  std::atomic<std::size_t> for_workers_{0};
  std::size_t finished_ = 0;
  std::atomic<std::size_t> idle_workers_{0};
  // While the caller waits: for the oldest file, and for a later one, so
  // that it wakes once for a batch of results rather than for each.
  bool caller_waiting_ = false;
  std::uint64_t awaited_first_ = 0;
  std::uint64_t awaited_last_ = 0;
  bool stop_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;  // changed by the caller, with the lock

  // The calling thread's own, for the files it hashes.
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<ReadAhead> ahead_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_ORDERED_DIGESTS_H_
