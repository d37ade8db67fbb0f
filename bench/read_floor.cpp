// The floor of the system calls under hashing many files: each file opened,
// read to its end and closed, by JOBS threads that take the files in turn
// (an atomic counter), and nothing else: no examination, no hashing, no
// output. A reader that does not know what kind of file it holds reads until
// a read returns nothing, so each file costs an open, its reads, the read
// that finds the end, and a close.
//
// usage: brevimo_read_floor JOBS FILE...
// Prints the number of files and bytes read; status 1 when a file could not
// be opened or read.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The size of the tool's reads of many files (FileLanes::kLaneBufferBytes).
constexpr std::size_t kReadBytes = std::size_t{128} << 10;

struct Run {
  char** files = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<bool> failed{false};
};

void Read(Run& run) {
  std::unique_ptr<char[]> buffer(new char[kReadBytes]);
  std::uint64_t bytes = 0;
  for (;;) {
    const std::size_t index = run.next.fetch_add(1, std::memory_order_relaxed);
    if (index >= run.count) break;
    const int descriptor = open(run.files[index], O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      run.failed.store(true);
      continue;
    }
    for (;;) {
      const ssize_t got = read(descriptor, buffer.get(), kReadBytes);
      if (got <= 0) {
        if (got < 0) run.failed.store(true);
        break;
      }
      bytes += static_cast<std::uint64_t>(got);
    }
    close(descriptor);
  }
  run.bytes.fetch_add(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: brevimo_read_floor JOBS FILE...\n", stderr);
    return 2;
  }
  const long jobs = std::strtol(argv[1], nullptr, 10);
  if (jobs < 1 || jobs > 1024) {
    std::fputs("brevimo_read_floor: JOBS must be from 1 to 1024\n", stderr);
    return 2;
  }
  Run run;
  run.files = argv + 2;
  run.count = static_cast<std::size_t>(argc - 2);
  std::vector<std::thread> threads;
  for (long i = 1; i < jobs; ++i) threads.emplace_back(Read, std::ref(run));
  Read(run);
  for (std::thread& thread : threads) thread.join();
  std::printf("%zu files, %llu bytes\n", run.count,
              static_cast<unsigned long long>(run.bytes.load()));
  return run.failed.load() ? 1 : 0;
}
