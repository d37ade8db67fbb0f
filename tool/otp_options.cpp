// Reading the options that describe one-time codes.
#include "otp_options.h"

#include <cstdint>
#include <optional>
#include <string>

#include "brevimo/otp.h"
#include "command_line.h"

namespace brevimo_tool {

// Fields begin at CodeShape's defaults; the algorithm is replaced only when --algorithm is given.
// The first bad option returns at once, so |error| names just that one.
std::optional<CodeShape> ReadCodeShape(const Options& options, std::int64_t max_period,
                                       std::string& error) {
  CodeShape shape;
  const std::optional<std::int64_t> digits =
      IntegerOption(options, "digits", 6, 8, kDefaultDigits, error);
  if (!digits) return std::nullopt;
  // The cast cannot lose anything because IntegerOption kept the value between 6 and 8.
  shape.digits = static_cast<int>(*digits);
  if (const std::string* name = options.Value("algorithm")) {
    const std::optional<brevimo::otp::OtpAlgorithm> algorithm =
        brevimo::otp::parse_algorithm(*name);
    if (!algorithm) {
      error = "--algorithm: expected sha1, sha256 or sha512, got '" + *name + "'";
      return std::nullopt;
    }
    shape.algorithm = *algorithm;
  }
  const std::optional<std::int64_t> period =
      IntegerOption(options, "period", 1, max_period, kDefaultPeriod, error);
  if (!period) return std::nullopt;
  shape.period = *period;
  return shape;
}

}  // namespace brevimo_tool
