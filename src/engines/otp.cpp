// HOTP (RFC 4226) and TOTP (RFC 6238) codes, and their check over a window
// of time steps.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "brevimo/secure_auth_engine.h"

namespace brevimo {
namespace otp {
namespace {

constexpr int kMinDigits = 6;  // RFC 4226, section 5.3
constexpr int kMaxDigits = 8;
constexpr std::uint32_t kPowersOfTen[kMaxDigits + 1] = {1,      10,      100,      1000,     10000,
                                                        100000, 1000000, 10000000, 100000000};

bool ValidDigits(int digits) { return digits >= kMinDigits && digits <= kMaxDigits; }

bool ValidAlgorithm(OtpAlgorithm algorithm) {
  return algorithm == OtpAlgorithm::kSha1 || algorithm == OtpAlgorithm::kSha256;
}

// DynamicTruncation is RFC 4226, section 5.3: the low nibble of the last MAC
// byte picks four bytes, read big-endian with the top bit cleared.
template <std::size_t N>
std::uint32_t DynamicTruncation(const std::array<std::uint8_t, N>& mac) {
  const std::size_t offset = mac[N - 1] & 0x0fu;  // at most 15, and 15 + 3 < 20 <= N
  return (std::uint32_t{mac[offset]} & 0x7fu) << 24 | std::uint32_t{mac[offset + 1]} << 16 |
         std::uint32_t{mac[offset + 2]} << 8 | std::uint32_t{mac[offset + 3]};
}

// Code is the HOTP code of |counter|.
// REQUIRES: ValidDigits(digits) && ValidAlgorithm(algorithm)
std::string Code(const std::vector<std::uint8_t>& key, std::uint64_t counter, int digits,
                 OtpAlgorithm algorithm) {
  // The counter is the 8-byte big-endian message of the HMAC.
  std::uint8_t message[8];
  for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
  const std::uint32_t binary =
      algorithm == OtpAlgorithm::kSha1
          ? DynamicTruncation(crypto::hmac_sha1_bytes(key.data(), key.size(), message, 8))
          : DynamicTruncation(crypto::hmac_sha256_bytes(key.data(), key.size(), message, 8));
  std::string code = std::to_string(binary % kPowersOfTen[digits]);
  code.insert(0, static_cast<std::size_t>(digits) - code.size(), '0');
  return code;
}

// FloorDivide returns floor(a / b). REQUIRES: b >= 1, so INT64_MIN / -1
// cannot happen.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t quotient = a / b;  // truncates toward zero
  return (a % b != 0 && a < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::optional<std::string> hotp_code(const std::vector<std::uint8_t>& key, std::uint64_t counter,
                                     int digits, OtpAlgorithm algorithm) {
  if (!ValidDigits(digits) || !ValidAlgorithm(algorithm)) return std::nullopt;
  return Code(key, counter, digits, algorithm);
}

std::optional<std::string> totp_code(const std::vector<std::uint8_t>& key, std::int64_t unix_time,
                                     std::int64_t period, int digits, OtpAlgorithm algorithm) {
  if (period < 1 || unix_time < 0) return std::nullopt;
  return hotp_code(key, static_cast<std::uint64_t>(unix_time / period), digits, algorithm);
}

bool verify_totp_code(const std::vector<std::uint8_t>& key, std::string_view code,
                      std::int64_t unix_time, std::int64_t period, std::int32_t window, int digits,
                      OtpAlgorithm algorithm) {
  if (window < 0 || period < 1 || !ValidDigits(digits) || !ValidAlgorithm(algorithm)) {
    return false;
  }
  if (code.size() != static_cast<std::size_t>(digits)) return false;

  // The steps [step - window, step + window], cut to those totp_code can
  // reach: from 0 to the step of the largest time. Written so that nothing
  // overflows at either end of time: |last| >= 0 and 0 <= |window| < 2^31.
  const std::int64_t step = FloorDivide(unix_time, period);
  const std::int64_t last = std::numeric_limits<std::int64_t>::max() / period;
  const std::int64_t first_checked = step < window ? 0 : step - window;
  const std::int64_t last_checked = step > last - window ? last : step + window;
  if (first_checked > last_checked) return false;

  const std::string presented(code);
  bool matched = false;
  for (std::int64_t s = first_checked;; ++s) {
    // No early exit: the time taken does not tell which step matched.
    matched |= SecureAuthEngine::constant_time_compare(
        presented, Code(key, static_cast<std::uint64_t>(s), digits, algorithm));
    if (s == last_checked) break;  // before ++s, which could overflow at the end of time
  }
  return matched;
}

const char* algorithm_name(OtpAlgorithm algorithm) {
  return algorithm == OtpAlgorithm::kSha1 ? "SHA1" : "SHA256";
}

std::optional<OtpAlgorithm> parse_algorithm(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "sha1") return OtpAlgorithm::kSha1;
  if (lower == "sha256") return OtpAlgorithm::kSha256;
  return std::nullopt;
}

}  // namespace otp
}  // namespace brevimo
