// Counting the workers' open files.
#include "digest/open_file_count.h"

#include <cstdint>
#include <mutex>

namespace brevimo_tool {

void OpenFileCount::Closed() {
  open_.fetch_sub(1);
  closes_.fetch_add(1);
  // A waiter counts itself, with the lock held, before it looks at the
  // closes: either it sees this one, or this sees it and wakes it.
  if (waiting_.load() > 0) {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_.notify_all();
  }
}

bool OpenFileCount::WaitForClose(std::uint64_t seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.fetch_add(1);
  closed_.wait(lock, [this, seen] { return closes_.load() != seen || open_.load() == 0; });
  waiting_.fetch_sub(1);
  return closes_.load() != seen;
}

}  // namespace brevimo_tool
