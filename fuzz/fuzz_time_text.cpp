// The brevimo tool's time text on arbitrary input: no crash, no overflow,
// and every time within the years 0 to 9999 written as UTC text reads back
// as the same second.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "tool/otp/time_text.h"

using brevimo_tool::FormatUtc;
using brevimo_tool::ParseTimeText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::int64_t seconds = input.ConsumeIntegral<std::int64_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::optional<std::int64_t> parsed = ParseTimeText(text);
  if (parsed) {
    const std::string utc = FormatUtc(*parsed);
    // Unix seconds may lie outside the years 0 to 9999; a date cannot.
    if (!utc.empty()) {
      FUZZ_CHECK(ParseTimeText(utc.substr(0, 19)) == parsed);
      std::string iso = utc.substr(0, 19) + "Z";
      iso[10] = 'T';
      FUZZ_CHECK(ParseTimeText(iso) == parsed);
    }
  }

  FUZZ_CHECK(ParseTimeText(std::to_string(seconds)) == seconds);
  FUZZ_CHECK(ParseTimeText("@" + std::to_string(seconds)) == seconds);
  const std::string utc = FormatUtc(seconds);
  if (!utc.empty()) {
    FUZZ_CHECK(utc.size() == 23 && utc.compare(19, 4, " UTC") == 0);
    FUZZ_CHECK(ParseTimeText(utc.substr(0, 19)) == seconds);
  }
  return 0;
}
