// Reading a file ahead on a second thread, so that reading it overlaps
// hashing it: while the caller hashes one chunk, the next ones are read.
#ifndef BREVIMO_TOOL_DIGEST_READ_AHEAD_H_
#define BREVIMO_TOOL_DIGEST_READ_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "tool/input/file_reader.h"

namespace brevimo_tool {

// ReadAhead reads one file at a time into a small ring of chunks on a
// thread of its own, started the first time it is needed; the caller takes
// the chunks in order. Memory: kChunks x kRingChunkBytes, whatever the file.
// One caller at a time.
class ReadAhead {
 public:
  // The ring: kChunks chunks of kRingChunkBytes, each filled by one read.
  static constexpr std::size_t kRingChunkBytes = std::size_t{256} << 10;
  static constexpr std::size_t kChunks = 8;

  // Chunk is a piece of the file: |size| bytes at |data|, valid until the
  // next call of Next, Begin or Cancel.
  struct Chunk {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool last = false;     // the file ends with it
    int error_number = 0;  // the read after the bytes before it failed
  };

  ReadAhead() = default;
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Begin takes over |reader|, open and not at its end, and reads the rest
  // of its file from now on; a file still being read is dropped. False,
  // leaving |reader| with the caller, when the thread cannot be started.
  bool Begin(FileReader& reader);

  // Next returns the next chunk of the file, waiting for it. After a chunk
  // that is last or carries an error there is none until the next Begin.
  Chunk Next();

  // Cancel stops reading the file and closes it.
  void Cancel();

 private:
  struct Slot {
    std::size_t size = 0;
    bool last = false;
    int error_number = 0;
  };

  // The thread, once the ring is full, reads again when this many chunks
  // are free.
  static constexpr std::size_t kRefill = kChunks / 2;

  void Read();  // the thread
  std::size_t FreeSlots() const;
  // Finish stops the reads, waits for the one under way, and drops the
  // file.
  void Finish(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable space_;            // the thread waits for free chunks
  std::condition_variable data_;             // the caller waits for a chunk, or a read
  std::unique_ptr<std::uint8_t[]> storage_;  // kChunks x kRingChunkBytes
  Slot slots_[kChunks];
  // Chunks are counted from the start of the file: [taken_, filled_) wait
  // in the ring for the caller, who holds taken_ - 1 when holding_.
  std::size_t filled_ = 0;
  std::size_t taken_ = 0;
  bool holding_ = false;
  bool active_ = false;   // a file is being read
  bool reading_ = false;  // the thread is in a read, outside the lock
  bool reader_waiting_ = false;
  bool caller_waiting_ = false;
  bool stop_ = false;
  FileReader reader_;  // the thread's while active_
  std::thread thread_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_DIGEST_READ_AHEAD_H_
