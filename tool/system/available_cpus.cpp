// The CPUs of the process, on each platform.
#include "tool/system/available_cpus.h"

#include <cstddef>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace brevimo_tool {
namespace {

// MachineCpus is the portable answer: the CPUs of the machine, 1 when the
// library cannot tell.
std::size_t MachineCpus() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace

#if defined(_WIN32)

std::size_t AvailableCpus() {
  // The mask is of one processor group (64 CPUs at most); a process whose
  // threads span several groups gets none (zero), and the machine's count
  // is then the answer.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    return MachineCpus();
  }
  std::size_t count = 0;
  for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
  return count > 0 ? count : MachineCpus();
}

#else  // POSIX

std::size_t AvailableCpus() {
#if defined(__linux__)
  // taskset, cgroup cpusets and container limits on CPUs show here.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  return MachineCpus();
}

#endif

}  // namespace brevimo_tool
