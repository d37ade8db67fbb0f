// The client's one reading of the system clock, and the forms it is shown in.
#include "client/common/clock.h"

#include <chrono>
#include <ctime>

namespace Veltaro {
namespace {

// SinceEpoch is the one reading of the system clock.
std::chrono::system_clock::duration SinceEpoch() {
  return std::chrono::system_clock::now().time_since_epoch();
}

}  // namespace

std::int64_t SecondsSinceEpoch() {
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(SinceEpoch()).count());
}

std::string NanosecondId(std::string_view prefix) {
  std::string id(prefix);
  id += std::to_string(static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(SinceEpoch()).count()));
  return id;
}

std::string LocalTimeText() {
  const std::time_t now =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(SinceEpoch()));
  const char* text = std::ctime(&now);  // one thread: the shared buffer is safe
  std::string result = text != nullptr ? text : "";
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

}  // namespace Veltaro
