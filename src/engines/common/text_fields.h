// Reading the text forms the engines accept: fields joined by a separator
// (session tokens, stored password hashes) and decimal numbers in them.
#ifndef BREVIMO_ENGINES_TEXT_FIELDS_H_
#define BREVIMO_ENGINES_TEXT_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevimo {

// SplitFields splits |text| at every |separator| from left to right, the way
// repeated std::getline does: an empty field at the start or between two
// separators counts, an empty remainder after a final separator does not.
// "a:b:" gives two fields, ":a" two, "a::b" three and "" none.
inline std::vector<std::string> SplitFields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// ParseDecimal reads a base-10 integer the way strtoll does (leading "C"
// locale white space, an optional sign, digits up to the first non-digit,
// the rest ignored) and range-checks it against [min, max]. Where the
// standard std::stoll or std::stoi would throw (no digit at all, or a value
// out of range) it returns nothing instead.
inline std::optional<std::int64_t> ParseDecimal(const std::string& text, std::int64_t min,
                                                std::int64_t max) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude unsigned, stopping before it passes the largest
  // magnitude of either sign (2^63), so nothing can overflow.
  constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  bool any_digit = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > (kMaxMagnitude - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
    any_digit = true;
  }
  if (!any_digit) return std::nullopt;

  std::int64_t value;
  if (negative) {
    // -(2^63) is representable; -(magnitude - 1) - 1 never overflows.
    value = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
  } else {
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    value = static_cast<std::int64_t>(magnitude);
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace brevimo

#endif  // BREVIMO_ENGINES_TEXT_FIELDS_H_
