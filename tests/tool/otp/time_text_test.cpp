// The times the one-time-code commands read: Unix seconds, UTC dates in
// the forms oathtool and date(1) write, and "now".
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tool/otp/time_text.h"

namespace {

using brevimo_tool::ParseTimeText;

// Each of the seven spellings (bare seconds, "@" seconds and five date forms) must name the same
// instant, so a bare date or a time without a zone is read as UTC.
TEST(TimeTextTest, EveryFormReadsTheSameSecond) {
  constexpr std::int64_t kNewYear2026 = 1767225600;
  for (const char* text :
       {"1767225600", "@1767225600", "2026-01-01", "2026-01-01T00:00:00Z", "2026-01-01T00:00:00",
        "2026-01-01 00:00:00", "2026-01-01 00:00:00 UTC"}) {
    EXPECT_EQ(ParseTimeText(text), kNewYear2026) << text;
  }
  EXPECT_EQ(ParseTimeText("2024-02-29 23:59:59 UTC"), 1709251199);
  // Dates before 1970 give negative seconds: the day before the epoch starts at -86400.
  EXPECT_EQ(ParseTimeText("1969-12-31"), -86400);
  EXPECT_EQ(ParseTimeText("now", 1700000000), 1700000000);
  // "now" takes its value only from the clock passed in; with none given it reads as no time.
  EXPECT_EQ(ParseTimeText("now"), std::nullopt) << "no clock given";
  for (const char* text :
       {"2023-02-29", "2026-1-01", "2026-01-01T", "2026-01-01 00:00", "2026-01-01T00:00:00 UTC",
        "2026-01-01 00:00:00Z", "2026-01-01 00:00:00 GMT", "2026-01-01 24:00:00", "Now",
        "2026-01-01  ", "today"}) {
    // A clock of 0 is given here, so "Now" fails for its case alone, not for want of a clock.
    EXPECT_EQ(ParseTimeText(text, 0), std::nullopt) << text;
  }
}

}  // namespace
