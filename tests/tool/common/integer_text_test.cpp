// The tool's one parser of whole numbers, at the edges of both ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "tool/common/integer_text.h"

namespace {

using brevimo_tool::ParseInteger;

// ParseInteger takes an optional '-' and then decimal digits, with any number of leading zeros. It
// refuses '+', spaces, exponents, hex and text past the type's range; the unsigned parser refuses
// any minus, even "-0".
TEST(IntegerTextTest, ReadsWholeNumbersWithinTheirRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  static const struct {
    const char* text;
    std::optional<std::int64_t> signed_value;
    // The two columns hold the int64 and uint64 results for the same text.
    std::optional<std::uint64_t> unsigned_value;
  } kCases[] = {
      {"0", 0, 0u},
      {"-0", 0, std::nullopt},
      {"000000000000000000000000042", 42, 42u},
      {"9223372036854775807", kMax, 9223372036854775807u},
      {"9223372036854775808", std::nullopt, 9223372036854775808u},
      {"-9223372036854775808", kMin, std::nullopt},
      {"-9223372036854775809", std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"184467440737095516150", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt},
  };
  // "184467440737095516150" is ten times the uint64 maximum, and it must be refused, not wrapped
  // around.
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseInteger<std::int64_t>(c.text), c.signed_value) << c.text;
    EXPECT_EQ(ParseInteger<std::uint64_t>(c.text), c.unsigned_value) << c.text;
  }
  // The range asked for bounds it, both ends included.
  EXPECT_EQ(ParseInteger<std::int64_t>("-5", -5, 5), -5);
  // With the bounds -5 and 5, both ends are accepted and 6 and -6 are refused; with 1 and 1000,
  // 1000 passes and 0 is refused.
  EXPECT_EQ(ParseInteger<std::int64_t>("6", -5, 5), std::nullopt);
  EXPECT_EQ(ParseInteger<std::int64_t>("-6", -5, 5), std::nullopt);
  EXPECT_EQ(ParseInteger<std::uint64_t>("1000", 1, 1000), 1000u);
  EXPECT_EQ(ParseInteger<std::uint64_t>("0", 1, 1000), std::nullopt);
}

}  // namespace
