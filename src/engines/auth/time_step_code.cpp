// The engines' own six-digit time-step codes (SecureAuthEngine), not the
// standard codes of brevimo/otp.h. The scheme shares RFC 6238's time step but
// not its encoding: the secret text is the HMAC-SHA-256 key byte for byte, the
// message is the step counter in decimal and the code is the last four MAC
// bytes, big-endian, modulo 10^6.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/common/clock.h"
#include "engines/common/constant_time.h"
#include "engines/common/settings.h"

namespace brevimo {
namespace {

constexpr std::size_t kCodeLength = 6;

// AddSaturating returns a + b clamped to the int64 range, so that a window
// reaching past either end of time stays defined and stops at the end.
std::int64_t AddSaturating(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return a + b;
}

// CodeAt returns the code of the step holding |time| exactly; unlike the
// public entry, a time of 0 is the epoch here, not "now".
// REQUIRES: step >= 1
std::string CodeAt(const std::string& secret, std::int64_t time, std::int32_t step) {
  // Division truncates toward zero; step >= 1 rules out INT64_MIN / -1. The
  // counter text is its unsigned 64-bit reading, so -1 is written
  // 18446744073709551615.
  const std::int64_t counter = time / step;
  const std::string message = std::to_string(static_cast<std::uint64_t>(counter));
  const crypto::Sha256Digest mac = crypto::hmac_sha256_bytes(
      reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size(),
      reinterpret_cast<const std::uint8_t*>(message.data()), message.size());

  std::uint32_t tail = 0;
  for (std::size_t i = mac.size() - 4; i < mac.size(); ++i) {
    tail = (tail << 8) | mac[i];
  }
  // The code is tail modulo 10^6: its last six decimal digits.
  return constant_time::FixedDigits(tail, kCodeLength);
}

}  // namespace

std::string SecureAuthEngine::generate_totp_secret() { return settings::TotpSecret(); }

std::string SecureAuthEngine::generate_totp_code(const std::string& secret, std::int64_t time,
                                                 std::int32_t step) {
  if (step < 1) return "";
  return CodeAt(secret, time == 0 ? TimeSinceEpoch<std::chrono::seconds>() : time, step);
}

bool SecureAuthEngine::verify_totp_code(const std::string& secret, const std::string& code,
                                        std::int32_t window, std::int32_t step) {
  if (code.size() != kCodeLength) return false;
  if (step < 1) return false;
  const std::int64_t now = TimeSinceEpoch<std::chrono::seconds>();
  // One MAC per step in the window, so the cost grows with |window| (about
  // 4.3 billion MACs at INT32_MAX). The offset |i| * step stays below 2^62.
  // Every step is computed and compared, with no early exit, so the time
  // taken does not tell whether, or where, the code matched.
  std::uint32_t matched = 0;
  for (std::int64_t i = -static_cast<std::int64_t>(window); i <= window; ++i) {
    const std::int64_t t = AddSaturating(now, i * step);
    matched |= constant_time::TextEqualMask(code, CodeAt(secret, t, step));
  }
  // Whether it matched is the answer the caller asks for.
  return constant_time::Declassify(matched) != 0;
}

}  // namespace brevimo
