// The tool's one reading of the clock.
#ifndef BREVIMO_TOOL_COMMON_CLOCK_H_
#define BREVIMO_TOOL_COMMON_CLOCK_H_

#include <cstdint>

namespace brevimo_tool {

// NowSeconds returns the time now in seconds since the Unix epoch.
std::int64_t NowSeconds();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_CLOCK_H_
