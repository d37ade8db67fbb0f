// Reading whole decimal numbers.
#include "tool/common/integer_text.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace brevimo_tool {
namespace {

// Magnitude reads |digits| (at least one, nothing else) as a number of at
// most |limit|. It stops before it would pass the limit, so nothing
// overflows, whatever the length of the text.
std::optional<std::uint64_t> Magnitude(std::string_view digits, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

template <typename Integer>
std::optional<Integer> ParseInteger(std::string_view text, Integer min, Integer max) {
  static_assert(std::is_same_v<Integer, std::int64_t> || std::is_same_v<Integer, std::uint64_t>,
                "whole numbers of 64 bits");
  Integer value = 0;
  if constexpr (std::is_signed_v<Integer>) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // The magnitude of INT64_MIN is one more than INT64_MAX.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::optional<std::uint64_t> magnitude = Magnitude(text, negative ? kMax + 1 : kMax);
    if (!magnitude) return std::nullopt;
    if (!negative) {
      value = static_cast<std::int64_t>(*magnitude);
    } else if (*magnitude > 0) {
      value = -static_cast<std::int64_t>(*magnitude - 1) - 1;
    }
  } else {
    const std::optional<std::uint64_t> magnitude =
        Magnitude(text, std::numeric_limits<std::uint64_t>::max());
    if (!magnitude) return std::nullopt;
    value = *magnitude;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

template std::optional<std::int64_t> ParseInteger(std::string_view, std::int64_t, std::int64_t);
template std::optional<std::uint64_t> ParseInteger(std::string_view, std::uint64_t, std::uint64_t);

}  // namespace brevimo_tool
