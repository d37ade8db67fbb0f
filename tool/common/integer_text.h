// Whole numbers written in decimal, as the command line and the time texts
// give them: the tool's one parser of them.
#ifndef BREVIMO_TOOL_COMMON_INTEGER_TEXT_H_
#define BREVIMO_TOOL_COMMON_INTEGER_TEXT_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace brevimo_tool {

// ParseInteger reads |text| as a whole decimal number within [min, max]:
// digits and nothing else, after one '-' for a negative number when Integer
// is signed; leading zeros count for nothing. Nothing when the text is not
// such a number, or one out of range. Integer is std::int64_t or
// std::uint64_t.
template <typename Integer>
std::optional<Integer> ParseInteger(std::string_view text,
                                    Integer min = std::numeric_limits<Integer>::min(),
                                    Integer max = std::numeric_limits<Integer>::max());

extern template std::optional<std::int64_t> ParseInteger(std::string_view, std::int64_t,
                                                         std::int64_t);
extern template std::optional<std::uint64_t> ParseInteger(std::string_view, std::uint64_t,
                                                          std::uint64_t);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_INTEGER_TEXT_H_
