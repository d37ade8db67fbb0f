// The engines' decimal reader: plain digits within bounds, and numbers read
// the way strtoll reads them, with strtoll itself as the reference.
#include "engines/common/decimal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using brevimo::ParseDigits;
using brevimo::ParseLeadingDecimal;

// Bounds spanning the whole int64 range, so that in the strtoll comparison only overflow, never a
// narrower bound, can refuse a value.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// ParseDigits takes only a nonempty run of ASCII digits that fills the whole string, with no sign,
// space or trailing byte, even a NUL. It then checks min <= value <= max, both ends included. Any
// other input gives nullopt.
TEST(ParseDigitsTest, DigitsAloneWithinTheBounds) {
  static const struct {
    std::string text;
    std::uint64_t min, max;
    // value is nullopt for a refused text, and otherwise the number read.
    std::optional<std::uint64_t> value;
  } kCases[] = {
      {"0", 0, 10, 0},
      {"007", 0, 10, 7},  // leading zeros are digits
      {"10", 0, 10, 10},
      {"11", 0, 10, std::nullopt},
      {"5", 6, 8, std::nullopt},
      {"18446744073709551615", 0, kMaxU64, kMaxU64},
      {"18446744073709551616", 0, kMaxU64, std::nullopt},
      {"99999999999999999999999", 0, kMaxU64, std::nullopt},
      {"", 0, 10, std::nullopt},
      {"+1", 0, 10, std::nullopt},
      {"-1", 0, 10, std::nullopt},
      {" 1", 0, 10, std::nullopt},
      {"1 ", 0, 10, std::nullopt},
      {"1a", 0, 10, std::nullopt},
      {std::string("1\0", 2), 0, 10, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE('"' + c.text + '"');
    EXPECT_EQ(ParseDigits(c.text, c.min, c.max), c.value);
  }
}

// strtoll is the reference. It converts when it consumed at least one character and reported no
// ERANGE, and ParseLeadingDecimal must then give the same value; otherwise it must give nullopt.
// So leading white space, a sign and trailing text as in "7abc" are accepted, and "0x10" reads as
// 0.
TEST(ParseLeadingDecimalTest, ReadsAsStrtollDoesOrAnswersNothing) {
  static const char* const kTexts[] = {"0",
                                       "42",
                                       "-42",
                                       "+42",
                                       "  \t\n\v\f\r7",
                                       "7abc",
                                       "-0",
                                       "00012",
                                       "1 2",
                                       "",
                                       " ",
                                       "-",
                                       "+",
                                       "abc",
                                       "--1",
                                       "+-1",
                                       "- 1",
                                       "0x10",
                                       "9223372036854775807",
                                       "-9223372036854775808",
                                       "9223372036854775808",
                                       "-9223372036854775809",
                                       "99999999999999999999999"};
  for (const char* text : kTexts) {
    SCOPED_TRACE('"' + std::string(text) + '"');
    char* end = nullptr;
    // Cleared first so that an ERANGE seen afterwards can only come from this call.
    errno = 0;
    const long long expected = std::strtoll(text, &end, 10);
    // end == text means nothing was read, as with "", "-" or "- 1". ERANGE marks values past
    // int64, such as "9223372036854775808".
    const bool converts = end != text && errno != ERANGE;
    const std::optional<std::int64_t> value = ParseLeadingDecimal(text, kMin64, kMax64);
    // ASSERT rather than EXPECT: on a mismatch the test ends before *value could be read from an
    // empty optional.
    ASSERT_EQ(value.has_value(), converts);
    if (converts) {
      EXPECT_EQ(*value, expected);
    }
  }
}

// Narrower bounds refuse values one past either end, e.g. 2147483648 against the int32 maximum,
// even though these fit in int64.
TEST(ParseLeadingDecimalTest, RangeIsChecked) {
  constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(ParseLeadingDecimal("2147483647", kMin32, kMax32), kMax32);
  EXPECT_EQ(ParseLeadingDecimal("-2147483648", kMin32, kMax32), kMin32);
  EXPECT_EQ(ParseLeadingDecimal("2147483648", kMin32, kMax32), std::nullopt);
  EXPECT_EQ(ParseLeadingDecimal("-2147483649", kMin32, kMax32), std::nullopt);
}

}  // namespace
