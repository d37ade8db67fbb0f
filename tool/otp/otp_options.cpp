// Reading the options that describe one-time codes.
#include "otp/otp_options.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "brevimo/otp.h"
#include "cli/command_line.h"
#include "cli/output.h"
#include "common/integer_text.h"

namespace brevimo_tool {

std::optional<CodeShape> ReadCodeShape(const Options& options, std::int64_t max_period,
                                       std::string& error) {
  CodeShape shape;
  const std::optional<std::int64_t> digits =
      IntegerOption(options, "digits", 6, 8, kDefaultDigits, error);
  if (!digits) return std::nullopt;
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

std::optional<std::uint64_t> ReadCounter(const std::string& text, std::string& error) {
  const std::optional<std::uint64_t> counter = ParseInteger<std::uint64_t>(text);
  if (!counter) {
    error = "--counter: expected a whole number from 0 to " +
            std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", got '" + text + "'";
  }
  return counter;
}

bool CheckSecretLength(std::size_t bytes, const std::string& source, std::string& error) {
  const std::string bits = std::to_string(bytes * 8);
  if (bytes < kMinSecretBytes) {
    error = source + ": the secret has " + bits +
            " bits, too few to be a key (at least 80; 160, as 'brevimo otp new' makes, is "
            "advised)";
    return false;
  }
  if (bytes < kAdvisedSecretBytes) {
    ReportError("warning: " + source + ": the secret has " + bits +
                " bits; RFC 4226 asks for at least 128 (160 advised): enrol a new one when you "
                "can");
  }
  return true;
}

}  // namespace brevimo_tool
