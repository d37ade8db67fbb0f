// The options that describe one-time codes, shared by 'brevimo otp new',
// 'code' and 'verify': digits, hash and period.
#ifndef BREVIMO_TOOL_OTP_OPTIONS_H_
#define BREVIMO_TOOL_OTP_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "brevimo/otp.h"
#include "command_line.h"

namespace brevimo_tool {

inline constexpr OptionRule kDigitsOption{"digits", true};
inline constexpr OptionRule kAlgorithmOption{"algorithm", true};
inline constexpr OptionRule kPeriodOption{"period", true};
inline constexpr OptionRule kSecretFileOption{"secret-file", true};
inline constexpr OptionRule kForceOption{"force", false};

inline constexpr std::int64_t kDefaultDigits = 6;
inline constexpr std::int64_t kDefaultPeriod = 30;

// CodeShape is what makes a code from a secret and a counter.
struct CodeShape {
  int digits = static_cast<int>(kDefaultDigits);
  brevimo::otp::OtpAlgorithm algorithm = brevimo::otp::OtpAlgorithm::kSha1;
  std::int64_t period = kDefaultPeriod;
};

// ReadCodeShape reads --digits (6 to 8), --algorithm (sha1, sha256 or
// sha512, any case) and --period (1 to |max_period| seconds). On a bad
// value it sets |error| to a message naming the option and returns nothing.
std::optional<CodeShape> ReadCodeShape(const Options& options, std::int64_t max_period,
                                       std::string& error);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_OPTIONS_H_
