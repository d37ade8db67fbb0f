// The client's readings of the system clock: whole seconds for sessions, and
// nanoseconds for generated identifiers.
#ifndef VELTARO_CLIENT_CLOCK_H_
#define VELTARO_CLIENT_CLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace Veltaro {

// SecondsSinceEpoch reads the system clock in whole seconds since the Unix
// epoch, truncated toward zero.
std::int64_t SecondsSinceEpoch();

// NanosecondsSinceEpoch reads the system clock.
std::int64_t NanosecondsSinceEpoch();

// NanosecondId returns |prefix| followed by the system clock's nanoseconds
// since the Unix epoch in decimal ("msg_vt_1796...").
std::string NanosecondId(std::string_view prefix);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_CLOCK_H_
