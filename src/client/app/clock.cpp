/*
 * Reads the system clock as whole seconds or nanoseconds since the Unix epoch, and makes text ids
 * by appending the nanosecond count to a prefix.
 */
#include "client/clock.h"

#include <chrono>

namespace Veltaro {

std::int64_t SecondsSinceEpoch() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

std::int64_t NanosecondsSinceEpoch() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

// Two calls that read the same clock value return the same id.
std::string NanosecondId(std::string_view prefix) {
  std::string id(prefix);
  id += std::to_string(NanosecondsSinceEpoch());
  return id;
}

}  // namespace Veltaro
