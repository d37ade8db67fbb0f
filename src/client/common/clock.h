// The client's clock: one reading of the system clock, shown as whole
// seconds for sessions, as nanoseconds in generated identifiers, and as
// local time text in backups.
#ifndef VELTARO_CLIENT_COMMON_CLOCK_H_
#define VELTARO_CLIENT_COMMON_CLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace Veltaro {

// SecondsSinceEpoch reads the system clock in whole seconds since the Unix
// epoch, truncated toward zero.
std::int64_t SecondsSinceEpoch();

// NanosecondId returns |prefix| followed by the system clock's nanoseconds
// since the Unix epoch in decimal ("msg_vt_1796...").
std::string NanosecondId(std::string_view prefix);

// LocalTimeText returns the current local time in the 24-character ctime
// form ("Wed Aug 26 16:00:00 2026"), without ctime's line feed; empty when
// the time cannot be represented.
std::string LocalTimeText();

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_COMMON_CLOCK_H_
