// Reading the options that describe one-time codes.
#include "tool/otp/otp_options.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "brevimo/otp.h"
#include "tool/cli/command_line.h"
#include "tool/common/integer_text.h"

namespace brevimo_tool {

// Turns the command-line options that describe a code into values. ReadGivenCode leaves each part
// absent unless its option is present. ReadCodeShape calls it and fills the absent parts from
// CodeShape's member defaults. CheckSecretLength grades a decoded secret by its size. Each reader
// stops at the first bad option and leaves that option's message in |error|.
std::optional<GivenCode> ReadGivenCode(const Options& options, std::int64_t max_period,
                                       std::string& error) {
  GivenCode given;
  // Has is checked first, so an absent --digits stays absent instead of taking IntegerOption's
  // default of 6; --period is read the same way, and an absent part can then be checked against a
  // record.
  if (options.Has(kDigitsOption)) {
    const std::optional<std::int64_t> digits =
        IntegerOption(options, kDigitsOption, 6, 8, 6, error);
    if (!digits) return std::nullopt;
    given.digits = static_cast<int>(*digits);
  }
  if (const std::string* name = options.Value(kAlgorithmOption)) {
    given.algorithm = brevimo::otp::parse_algorithm(*name);
    if (!given.algorithm) {
      error = "--algorithm: expected sha1, sha256 or sha512, got '" + *name + "'";
      return std::nullopt;
    }
  }
  if (options.Has(kPeriodOption)) {
    given.period = IntegerOption(options, kPeriodOption, 1, max_period, kDefaultPeriod, error);
    if (!given.period) return std::nullopt;
  }
  // --hotp is a flag, so only its presence counts.
  given.hotp = options.Has(kHotpOption);
  if (const std::string* text = options.Value(kCounterOption)) {
    // No range is set beyond the type's own: any value from 0 to 2^64 - 1 is taken, and text
    // outside it fails.
    given.counter = ParseInteger<std::uint64_t>(*text);
    if (!given.counter) {
      error = "--counter: expected a whole number from 0 to " +
              std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", got '" + *text + "'";
      return std::nullopt;
    }
  }
  return given;
}

std::optional<CodeShape> ReadCodeShape(const Options& options, std::int64_t max_period,
                                       std::string& error) {
  const std::optional<GivenCode> given = ReadGivenCode(options, max_period, error);
  if (!given) return std::nullopt;
  CodeShape shape;
  // For example, with only --digits 8 given the shape is 8 digits, SHA-1 and 30 seconds.
  shape.digits = given->digits.value_or(shape.digits);
  shape.algorithm = given->algorithm.value_or(shape.algorithm);
  shape.period = given->period.value_or(shape.period);
  return shape;
}

bool CheckSecretLength(std::size_t bytes, const std::string& source, std::string& error,
                       std::string& warning) {
  const std::string bits = std::to_string(bytes * 8);
  // Examples: 9 bytes (72 bits) fail here; 12 bytes (96 bits) pass with a warning; 16 bytes or
  // more pass and leave |warning| untouched.
  if (bytes < kMinSecretBytes) {
    error = source + ": the secret has " + bits +
            " bits, too few to be a key (at least 80; 160, as 'brevimo otp new' makes, is "
            "advised)";
    return false;
  }
  if (bytes < kAdvisedSecretBytes) {
    warning = "warning: " + source + ": the secret has " + bits +
              " bits; RFC 4226 asks for at least 128 (160 advised): enrol a new one when you can";
  }
  return true;
}

}  // namespace brevimo_tool
