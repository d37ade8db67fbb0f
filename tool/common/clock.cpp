// The system clock, read in whole seconds.
#include "tool/common/clock.h"

#include <chrono>
#include <cstdint>

namespace brevimo_tool {

std::int64_t NowSeconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace brevimo_tool
