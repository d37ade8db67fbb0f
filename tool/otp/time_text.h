// Times on the command line and in the tool's output: Unix seconds and UTC
// dates in the proleptic Gregorian calendar.
#ifndef BREVIMO_TOOL_OTP_TIME_TEXT_H_
#define BREVIMO_TOOL_OTP_TIME_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevimo_tool {

// ParseTimeText reads a time as seconds since 1970-01-01 00:00:00 UTC from
// Unix seconds ("1700000000", "-60"), the same after "@" ("@1700000000",
// as date(1) writes it), a UTC date and time with a year of four digits,
// "YYYY-MM-DDTHH:MM:SSZ", "YYYY-MM-DDTHH:MM:SS", "YYYY-MM-DD HH:MM:SS" or
// "YYYY-MM-DD HH:MM:SS UTC" (as oathtool takes it and FormatUtc writes
// it), a date alone, "YYYY-MM-DD" (its midnight, UTC), or "now", which is
// |now| when given. Nothing for any other text, a date that does not exist
// (2023-02-29) or seconds beyond 64 bits.
std::optional<std::int64_t> ParseTimeText(std::string_view text,
                                          std::optional<std::int64_t> now = std::nullopt);

// FormatUtc returns "YYYY-MM-DD HH:MM:SS UTC" for seconds since the epoch,
// or "" outside the years 0 to 9999.
std::string FormatUtc(std::int64_t seconds);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_TIME_TEXT_H_
