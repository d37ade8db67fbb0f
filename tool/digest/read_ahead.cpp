// Reading ahead on a second thread.
#include "tool/digest/read_ahead.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "tool/digest/file_digest.h"
#include "tool/input/file_reader.h"

namespace brevimo_tool {

// Sets stop_ under the lock and wakes the thread from space_, where it waits between files or for
// free chunks. The thread returns at the top of its loop, so a read under way completes before the
// join.
ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  space_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ReadAhead::Begin(FileReader& reader) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Finish drops any file still being read, waits out a read in progress and resets filled_ and
  // taken_, so the new file's chunks count from 0.
  Finish(lock);
  if (!thread_.joinable()) {
    // Without memory or a thread the caller reads the file itself.
    try {
      // The ring is allocated before the thread starts; without memory to spare for the thread's
      // stack, it is released again and Begin returns false.
      storage_.reset(new std::uint8_t[kChunks * kRingChunkBytes]);
      if (!MemoryToSpare(kThreadStackBytes + kHeadroomBytes)) {
        storage_.reset();
        return false;
      }
      thread_ = std::thread(&ReadAhead::Read, this);
    } catch (const std::exception&) {
      storage_.reset();
      return false;
    }
  }
  // |reader| is moved only once the thread exists, so on every false return the caller still holds
  // it.
  reader_ = std::move(reader);
  active_ = true;
  space_.notify_one();
  return true;
}

ReadAhead::Chunk ReadAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The chunk handed out by the previous Next stays reserved until now, because the caller may
  // still be hashing its bytes.
  if (holding_) {
    holding_ = false;  // its slot may be filled again
    // The reader is woken only once kRefill (4 of 8) slots are free, which gives one wake-up for
    // several chunks.
    if (reader_waiting_ && FreeSlots() >= kRefill) space_.notify_one();
  }
  if (filled_ == taken_ && active_) {
    caller_waiting_ = true;
    data_.wait(lock, [this] { return filled_ > taken_ || !active_; });
    caller_waiting_ = false;
  }
  // The thread ended the file with a last or failed chunk and the ring is drained, so no file
  // remains to read.
  if (filled_ == taken_) return Chunk{nullptr, 0, true, EINVAL};  // no file: misuse
  const std::size_t index = taken_ % kChunks;
  ++taken_;
  holding_ = true;
  const Slot& slot = slots_[index];
  return Chunk{storage_.get() + index * kRingChunkBytes, slot.size, slot.last, slot.error_number};
}

void ReadAhead::Cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
  Finish(lock);
}

std::size_t ReadAhead::FreeSlots() const {
  // With filled_ 10, taken_ 5 and holding_ set, 8 - 5 - 1 = 2 slots are free.
  return kChunks - (filled_ - taken_) - (holding_ ? 1 : 0);
}

void ReadAhead::Finish(std::unique_lock<std::mutex>& lock) {
  active_ = false;  // no read starts after the one under way
  caller_waiting_ = true;
  data_.wait(lock, [this] { return !reading_; });
  caller_waiting_ = false;
  reader_.Close();
  filled_ = 0;
  taken_ = 0;
  holding_ = false;
}

void ReadAhead::Read() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_) return;
    if (!active_ || FreeSlots() == 0) {
      // Once the ring is full, the thread waits until half of it is free
      // again: one wake-up for several chunks.
      reader_waiting_ = true;
      space_.wait(lock, [this] { return stop_ || (active_ && FreeSlots() >= kRefill); });
      reader_waiting_ = false;
      continue;
    }
    const std::size_t index = filled_ % kChunks;
    reading_ = true;
    // The read runs outside the lock so that Next can hand out earlier chunks meanwhile. Slot
    // |index| is free because FreeSlots() was nonzero.
    lock.unlock();
    Slot slot;
    const bool read = reader_.Read(storage_.get() + index * kRingChunkBytes, kRingChunkBytes,
                                   slot.size, slot.error_number);
    slot.last = read && reader_.at_end();
    lock.lock();
    reading_ = false;
    slots_[index] = slot;
    ++filled_;
    // A failed read or the file's end stops the thread for this file. A later Next on the empty
    // ring then returns EINVAL.
    if (!read || slot.last) {
      active_ = false;
      reader_.Close();
    }
    if (caller_waiting_) data_.notify_one();
  }
}

}  // namespace brevimo_tool
