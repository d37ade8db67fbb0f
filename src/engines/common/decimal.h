// The engines' one reader of decimal numbers, in two forms: ParseDigits for
// a field that must be plain digits, and ParseLeadingDecimal for the numbers
// the engines read the way strtoll reads them (the times of session tokens,
// the iteration count of a stored password). Both answer nothing where a
// standard conversion would throw, and neither can overflow.
#ifndef BREVIMO_ENGINES_COMMON_DECIMAL_H_
#define BREVIMO_ENGINES_COMMON_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace brevimo {

// ReadDigitRun reads the run of decimal digits at |text|[|*at|] up to the
// first character that is not a digit, and moves |*at| past it. Returns
// nothing when the run is empty or its value passes |limit|; |*at| is then
// left unchanged.
inline std::optional<std::uint64_t> ReadDigitRun(std::string_view text, std::size_t* at,
                                                 std::uint64_t limit) {
  const std::size_t first = *at;
  std::size_t i = first;  // a local index, kept in a register
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (limit - digit) / 10) return std::nullopt;  // checked before it could wrap
    value = value * 10 + digit;
  }
  *at = i;
  if (i == first) return std::nullopt;
  return value;
}

// ParseDigits reads |text| as plain decimal digits, nothing else (no sign,
// blank or other text; leading zeros allowed), within [min, max].
inline std::optional<std::uint64_t> ParseDigits(std::string_view text, std::uint64_t min,
                                                std::uint64_t max) {
  std::size_t at = 0;
  const std::optional<std::uint64_t> value = ReadDigitRun(text, &at, max);
  if (!value || at != text.size() || *value < min) return std::nullopt;
  return value;
}

// ParseLeadingDecimal reads the decimal number at the start of |text| the
// way strtoll does: leading white space of the "C" locale, an optional sign,
// then digits up to the first character that is not one, the rest ignored.
// Returns nothing where std::stoll or std::stoi would throw (no digit at all,
// or a value outside the range), here [min, max].
inline std::optional<std::int64_t> ParseLeadingDecimal(std::string_view text, std::int64_t min,
                                                       std::int64_t max) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The largest magnitude of either sign: 2^63 below zero, 2^63 - 1 above.
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::optional<std::uint64_t> magnitude =
      ReadDigitRun(text, &at, negative ? kLargest + 1 : kLargest);
  if (!magnitude) return std::nullopt;
  // -(magnitude - 1) - 1 reaches -2^63 without overflowing.
  const std::int64_t value = !negative         ? static_cast<std::int64_t>(*magnitude)
                             : *magnitude == 0 ? 0
                                               : -static_cast<std::int64_t>(*magnitude - 1) - 1;
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_DECIMAL_H_
