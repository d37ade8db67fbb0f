// The files the digest workers hold open, counted across workers, so that
// a worker whose open fails for want of descriptors can wait for another
// worker's file to close and try again.
#ifndef BREVIMO_TOOL_OPEN_FILE_COUNT_H_
#define BREVIMO_TOOL_OPEN_FILE_COUNT_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace brevimo_tool {

// OpenFileCount is shared by the workers of one run; any thread may call it.
class OpenFileCount {
 public:
  // Opened counts a file a worker opened; Closed, one it closed.
  void Opened() { open_.fetch_add(1); }
  void Closed();

  // closes returns how many files have closed so far: taken before an
  // open that may fail, it tells WaitForClose which closes count.
  std::uint64_t closes() const { return closes_.load(); }

  // WaitForClose waits until more than |seen| files have closed, and
  // returns true. False at once when no worker holds a file: none would
  // close, and the open's failure stands.
  bool WaitForClose(std::uint64_t seen);

 private:
  std::atomic<std::size_t> open_{0};
  std::atomic<std::uint64_t> closes_{0};
  std::atomic<std::size_t> waiting_{0};
  std::mutex mutex_;
  std::condition_variable closed_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OPEN_FILE_COUNT_H_
