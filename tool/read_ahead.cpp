// Reading ahead on a second thread.
#include "read_ahead.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "input.h"

namespace brevimo_tool {

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // The reader thread wakes, sees stop_ and returns. A read under way finishes first, so the join
  // waits for at most one chunk.
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ReadAhead::Begin(FileReader& reader) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Finish waits out any read in progress before the reader is replaced, so the thread never reads
  // from a reader being closed or swapped.
  Finish(lock);
  // Storage and thread are made on the first successful Begin only; later files reuse them.
  if (!thread_.joinable()) {
    // Without memory or a thread the caller reads the file itself.
    try {
      storage_.reset(new std::uint8_t[kChunks * kChunkBytes]);
      thread_ = std::thread(&ReadAhead::Read, this);
    } catch (const std::exception&) {
      return false;
    }
  }
  reader_ = std::move(reader);
  active_ = true;
  changed_.notify_all();
  return true;
}

ReadAhead::Chunk ReadAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The chunk handed out last stays valid until this call; only now may Read refill its slot.
  if (holding_) {
    holding_ = false;  // its slot may be filled again
    changed_.notify_all();
  }
  changed_.wait(lock, [this] { return filled_ > taken_ || !active_; });
  // Nothing filled and not active: Next was called without a file, or after the last chunk.
  if (filled_ == taken_) return Chunk{nullptr, 0, true, EINVAL};  // no file: misuse
  // The slots form a ring: chunk n lives in slot n % kChunks.
  const std::size_t index = taken_ % kChunks;
  ++taken_;
  holding_ = true;
  const Slot& slot = slots_[index];
  return Chunk{storage_.get() + index * kChunkBytes, slot.size, slot.last, slot.error_number};
}

void ReadAhead::Cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
  Finish(lock);
}

void ReadAhead::Finish(std::unique_lock<std::mutex>& lock) {
  active_ = false;  // no read starts after the one under way
  changed_.wait(lock, [this] { return !reading_; });
  reader_.Close();
  filled_ = 0;
  taken_ = 0;
  holding_ = false;
}

void ReadAhead::Read() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The slot the caller holds is not free.
    changed_.wait(lock, [this] {
      // Chunks filled but not taken, plus the one held, must leave a free slot.
      return stop_ || (active_ && filled_ - taken_ + (holding_ ? 1 : 0) < kChunks);
    });
    if (stop_) return;
    const std::size_t index = filled_ % kChunks;
    reading_ = true;
    // The read runs unlocked so Next can hand out filled chunks meanwhile; reading_ makes Finish
    // wait for it.
    lock.unlock();
    Slot slot;
    const bool read = reader_.Read(storage_.get() + index * kChunkBytes, kChunkBytes, slot.size,
                                   slot.error_number);
    slot.last = read && reader_.at_end();
    lock.lock();
    reading_ = false;
    slots_[index] = slot;
    ++filled_;
    // A failed read or the end stops reading until the next Begin; the slot carries the flag or
    // error number.
    if (!read || slot.last) {
      active_ = false;
      reader_.Close();
    }
    changed_.notify_all();
  }
}

}  // namespace brevimo_tool
