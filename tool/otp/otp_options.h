// The options that describe one-time codes, shared by 'brevimo otp new',
// 'show', 'code' and 'verify': digits, hash, period and HOTP counter, and
// the shortest secret taken.
#ifndef BREVIMO_TOOL_OTP_OTP_OPTIONS_H_
#define BREVIMO_TOOL_OTP_OTP_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brevimo/otp.h"
#include "tool/cli/command_line.h"

namespace brevimo_tool {

// The options that describe a code, read by ReadGivenCode; a command's row
// may describe one in its own words (WithHelp).
inline constexpr OptionRule kDigitsOption{"digits", true, '\0', "D",
                                          "digits per code, 6 to 8 (default 6)"};
inline constexpr OptionRule kAlgorithmOption{"algorithm", true, '\0', "A",
                                             "HMAC hash, sha1, sha256 or sha512 (default sha1)"};
inline constexpr OptionRule kPeriodOption{"period", true, '\0', "P",
                                          "seconds per step, 1 or more (default 30)"};
inline constexpr OptionRule kHotpOption{"hotp", false, '\0', "",
                                        "counter-based codes (HOTP) instead of time-based ones"};
inline constexpr OptionRule kCounterOption{"counter", true, '\0', "N",
                                           "the HOTP counter, 0 to 18446744073709551615"};
// The file of an enrolment record or a bare secret, or the new file that
// keeps one.
inline constexpr OptionRule kSecretFileOption{"secret-file", true, '\0', "F", ""};

inline constexpr std::int64_t kDefaultDigits = 6;
inline constexpr std::int64_t kDefaultPeriod = 30;

// A secret shorter than 80 bits is too weak to enrol; RFC 4226, section 4
// (R6), asks for 128 bits, but 80-bit secrets are common in the field, so
// from 80 to 127 bits it is taken with a warning.
inline constexpr std::size_t kMinSecretBytes = 10;
inline constexpr std::size_t kAdvisedSecretBytes = 16;

// CodeShape is what makes a code from a secret and a counter.
struct CodeShape {
  int digits = static_cast<int>(kDefaultDigits);
  brevimo::otp::OtpAlgorithm algorithm = brevimo::otp::OtpAlgorithm::kSha1;
  std::int64_t period = kDefaultPeriod;
};

// GivenCode is what the options say of a code, each part absent when its
// option is not given: with a bare secret the defaults fill them in, with
// an enrolment record they must agree with it.
struct GivenCode {
  std::optional<int> digits;
  std::optional<brevimo::otp::OtpAlgorithm> algorithm;
  std::optional<std::int64_t> period;
  bool hotp = false;
  std::optional<std::uint64_t> counter;
};

// ReadGivenCode reads --digits (6 to 8), --algorithm (sha1, sha256 or
// sha512, any case), --period (1 to |max_period| seconds), --hotp and
// --counter (0 to 2^64 - 1), those the command declares. On a bad value it
// sets |error| to a message naming the option and returns nothing.
std::optional<GivenCode> ReadGivenCode(const Options& options, std::int64_t max_period,
                                       std::string& error);

// ReadCodeShape reads --digits, --algorithm and --period as ReadGivenCode
// does, with their defaults.
std::optional<CodeShape> ReadCodeShape(const Options& options, std::int64_t max_period,
                                       std::string& error);

// CheckSecretLength judges a secret of |bytes| bytes from |source| (a file
// name, or "the URI"): false, with |error| set, under kMinSecretBytes;
// under kAdvisedSecretBytes true, with |warning| set, for the command to
// give.
bool CheckSecretLength(std::size_t bytes, const std::string& source, std::string& error,
                       std::string& warning);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_OTP_OPTIONS_H_
