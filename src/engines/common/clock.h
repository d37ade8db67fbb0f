// The engines' one reading of the system clock: the times of session tokens,
// of time-step codes and of approval signatures.
#ifndef BREVIMO_ENGINES_COMMON_CLOCK_H_
#define BREVIMO_ENGINES_COMMON_CLOCK_H_

#include <chrono>
#include <cstdint>

namespace brevimo {

// TimeSinceEpoch reads the system clock: the time since the Unix epoch in
// whole |Unit| (std::chrono::seconds, std::chrono::milliseconds), truncated
// toward zero.
template <typename Unit>
std::int64_t TimeSinceEpoch() {
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<Unit>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_CLOCK_H_
