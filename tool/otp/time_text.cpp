// Unix seconds from and to UTC dates. The calendar arithmetic counts days
// from 0000-03-01, so that the leap day ends each year and each 400-year era
// (146097 days) has the same shape.
#include "tool/otp/time_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tool/common/integer_text.h"

namespace brevimo_tool {
namespace {

// Converts between Unix seconds and UTC date text. ParseTimeText picks a form by its first
// characters. ParseDateTime checks the fixed layout and the calendar (DaysInMonth, IsLeapYear)
// before DaysFromCivil turns the date into a day count. FormatUtc runs the same era arithmetic
// backwards. Both directions shift to March-based years with kDaysFromMarchYearZeroToEpoch, the
// days from 0000-03-01 to 1970-01-01.
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDaysPerEra = 146097;
constexpr std::int64_t kDaysFromMarchYearZeroToEpoch = 719468;

// DaysFromCivil returns the days from 1970-01-01 to the given date.
// REQUIRES: 0 <= year <= 9999, 1 <= month <= 12, 1 <= day <= 31
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // January and February belong to the previous March-based year. Trace of 1970-01-01: year 1969,
  // era 4, year_of_era 369, day_of_year 306, day_of_era 135080; 4*146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // March maps to 0 and April to (153+2)/5 = 31. The month lengths from March repeat
  // 31,30,31,30,31, a run of 153 days every five months.
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPerEra + day_of_era - kDaysFromMarchYearZeroToEpoch;
}

// For example, 2000 is a leap year and 1900 is not.
bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::int64_t DaysInMonth(std::int64_t year, std::int64_t month) {
  static constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // |month| must be 1 to 12 to index kDays; ParseDateTime checks the month before it calls this.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Digits reads the |count| decimal digits at |position| of |text|.
std::optional<std::int64_t> Digits(std::string_view text, std::size_t position, std::size_t count) {
  const std::optional<std::uint64_t> value =
      ParseInteger<std::uint64_t>(text.substr(position, count));
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);  // four digits at most
}

// ParseDateTime reads "YYYY-MM-DD", then "THH:MM:SS" or " HH:MM:SS", then
// "Z" (after a 'T'), " UTC" (after a blank) or nothing.
std::optional<std::int64_t> ParseDateTime(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::int64_t seconds_of_day = 0;
  if (text.size() > 10) {
    // Everything after the seconds: "Z" in "2024-01-02T03:04:05Z", or " UTC" in the spaced form. A
    // text of 11 to 18 characters gives an empty zone and then fails the length test below.
    const std::string_view zone = text.substr(19 <= text.size() ? 19 : text.size());
    const bool iso = text[10] == 'T' && (zone.empty() || zone == "Z");
    const bool spaced = text[10] == ' ' && (zone.empty() || zone == " UTC");
    if (text.size() < 19 || (!iso && !spaced) || text[13] != ':' || text[16] != ':') {
      return std::nullopt;
    }
    const std::optional<std::int64_t> hour = Digits(text, 11, 2);
    const std::optional<std::int64_t> minute = Digits(text, 14, 2);
    const std::optional<std::int64_t> second = Digits(text, 17, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
      return std::nullopt;
    }
    seconds_of_day = *hour * 3600 + *minute * 60 + *second;
  }
  const std::optional<std::int64_t> year = Digits(text, 0, 4);
  const std::optional<std::int64_t> month = Digits(text, 5, 2);
  const std::optional<std::int64_t> day = Digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  // The day is checked against its month, so 2023-02-29 fails because 2023 is not a leap year.
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) {
    return std::nullopt;
  }
  return DaysFromCivil(*year, *month, *day) * kSecondsPerDay + seconds_of_day;
}

}  // namespace

std::optional<std::int64_t> ParseTimeText(std::string_view text, std::optional<std::int64_t> now) {
  // "now" gives |now| as it was passed, so without |now| the result is nothing.
  if (text == "now") return now;
  if (!text.empty() && text.front() == '@') return ParseInteger<std::int64_t>(text.substr(1));
  // A '-' at index 4 picks the date form. A signed count like "-60" is too short to reach this
  // test, and Unix seconds have a digit at index 4.
  if (text.size() >= 10 && text[4] == '-') return ParseDateTime(text);
  return ParseInteger<std::int64_t>(text);
}

std::string FormatUtc(std::int64_t seconds) {
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t second_of_day = seconds % kSecondsPerDay;
  // Trace of -1: days 0 and second -1 become second 86399 of day -1, that is 1969-12-31 23:59:59.
  if (second_of_day < 0) {  // division truncated toward zero: floor it
    second_of_day += kSecondsPerDay;
    --days;
  }
  const std::int64_t from_march = days + kDaysFromMarchYearZeroToEpoch;
  const std::int64_t era =
      (from_march >= 0 ? from_march : from_march - (kDaysPerEra - 1)) / kDaysPerEra;
  const std::int64_t day_of_era = from_march - era * kDaysPerEra;
  // Takes out the leap days before dividing by 365: 1460 days per four years, 36524 per century,
  // 146096 on an era's last day. From time 0, day_of_era 135080 gives (135080 - 92 + 3 - 0)/365 =
  // 369.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  // Outside the years 0 to 9999 the result is "". Inside them %04d stays four digits, and the 23
  // characters fit in text[32].
  if (year < 0 || year > 9999) return "";

  char text[32];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d UTC", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day),
                static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                static_cast<int>(second_of_day % 60));
  return text;
}

}  // namespace brevimo_tool
