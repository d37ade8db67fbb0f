// The one clock of the client's generated identifiers.
#ifndef VELTARO_CLIENT_CLOCK_H_
#define VELTARO_CLIENT_CLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace Veltaro {

// NanosecondsSinceEpoch reads the system clock.
std::int64_t NanosecondsSinceEpoch();

// NanosecondId returns |prefix| followed by the system clock's nanoseconds
// since the Unix epoch in decimal ("msg_vt_1796...").
std::string NanosecondId(std::string_view prefix);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_CLOCK_H_
