// HOTP (RFC 4226) and TOTP (RFC 6238) codes, and their check over a window
// of time steps or a look-ahead of counters.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "engines/common/constant_time.h"

namespace brevimo {
namespace otp {
namespace {

constexpr int kMinDigits = 6;  // RFC 4226, section 5.3
constexpr int kMaxDigits = 8;

bool ValidDigits(int digits) { return digits >= kMinDigits && digits <= kMaxDigits; }

bool ValidAlgorithm(OtpAlgorithm algorithm) {
  return algorithm == OtpAlgorithm::kSha1 || algorithm == OtpAlgorithm::kSha256 ||
         algorithm == OtpAlgorithm::kSha512;
}

// DynamicTruncation is RFC 4226, section 5.3: the low nibble of the last MAC
// byte picks four bytes, read big-endian with the top bit cleared. The MAC
// is secret, so every offset is read and the one picked is kept by a mask,
// not by an index that would follow the secret into the cache.
template <std::size_t N>
std::uint32_t DynamicTruncation(const std::array<std::uint8_t, N>& mac) {
  static_assert(N >= 20, "offsets up to 15 read four bytes");
  const std::uint32_t offset = mac[N - 1] & 0x0fu;
  std::uint32_t binary = 0;
  for (std::uint32_t candidate = 0; candidate < 16; ++candidate) {
    const std::uint32_t word =
        (std::uint32_t{mac[candidate]} & 0x7fu) << 24 | std::uint32_t{mac[candidate + 1]} << 16 |
        std::uint32_t{mac[candidate + 2]} << 8 | std::uint32_t{mac[candidate + 3]};
    binary |= word & constant_time::EqualMask(candidate, offset);
  }
  return binary;
}

// Code is the HOTP code of |counter|.
// REQUIRES: ValidDigits(digits) && ValidAlgorithm(algorithm)
std::string Code(const std::vector<std::uint8_t>& key, std::uint64_t counter, int digits,
                 OtpAlgorithm algorithm) {
  // The counter is the 8-byte big-endian message of the HMAC.
  std::uint8_t message[8];
  for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
  std::uint32_t binary = 0;
  switch (algorithm) {
    case OtpAlgorithm::kSha1:
      binary = DynamicTruncation(crypto::hmac_sha1_bytes(key.data(), key.size(), message, 8));
      break;
    case OtpAlgorithm::kSha256:
      binary = DynamicTruncation(crypto::hmac_sha256_bytes(key.data(), key.size(), message, 8));
      break;
    case OtpAlgorithm::kSha512:
      binary = DynamicTruncation(crypto::hmac_sha512_bytes(key.data(), key.size(), message, 8));
      break;
  }
  // The code is binary modulo 10^digits: its last |digits| decimal digits.
  return constant_time::FixedDigits(binary, static_cast<std::size_t>(digits));
}

// CeilDivide returns the quotient of |a| / |b| rounded up. REQUIRES: b >= 1.
std::uint64_t CeilDivide(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// StepRange is the counters a window check computes: |first| to |last|,
// both included, and the counter of the time itself, |now_step|, given as
// its distance below |first| when the time lies before T0 (where it has no
// counter of its own). Nothing here is negative, so nothing overflows.
struct StepRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  // offset(s) = s - now_step; with the time before T0, now_step is
  // -|before_first|, and offset(s) = s + |before_first|.
  std::uint64_t now_step = 0;
  std::uint64_t before_first = 0;
  bool time_before_start = false;

  std::int64_t Offset(std::uint64_t s) const {
    // Within the window every offset lies in [-2^31, 2^31].
    if (time_before_start) return static_cast<std::int64_t>(s + before_first);
    return s >= now_step ? static_cast<std::int64_t>(s - now_step)
                         : -static_cast<std::int64_t>(now_step - s);
  }
};

// TotpSteps is the range of counters within |window| steps of the step of
// |unix_time|, cut to the counters some 64-bit time reaches: from 0 (T0) to
// the counter of INT64_MAX. Nothing when none is left.
// REQUIRES: period >= 1, 0 <= window
std::optional<StepRange> TotpSteps(std::int64_t unix_time, std::int64_t start, std::int64_t period,
                                   std::int32_t window) {
  const auto width = static_cast<std::uint64_t>(window);
  const auto unsigned_period = static_cast<std::uint64_t>(period);
  // Differences of two 64-bit times fit in 64 unsigned bits when taken the
  // right way round; unsigned arithmetic wraps, so the subtraction is exact.
  const std::uint64_t last_reachable =
      (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
       static_cast<std::uint64_t>(start)) /
      unsigned_period;
  StepRange range;
  if (unix_time >= start) {
    const std::uint64_t step =
        (static_cast<std::uint64_t>(unix_time) - static_cast<std::uint64_t>(start)) /
        unsigned_period;
    range.now_step = step;
    range.first = step >= width ? step - width : 0;
    // step <= last_reachable, since unix_time <= INT64_MAX.
    range.last = last_reachable - step <= width ? last_reachable : step + width;
  } else {
    // The time lies before T0: its step would be -ceil((start - time) /
    // period); only the window's end may reach counter 0.
    const std::uint64_t distance = CeilDivide(
        static_cast<std::uint64_t>(start) - static_cast<std::uint64_t>(unix_time), unsigned_period);
    if (distance > width) return std::nullopt;
    range.time_before_start = true;
    range.before_first = distance;
    range.first = 0;
    range.last = std::min(width - distance, last_reachable);
  }
  return range;
}

// FindCode returns the counter in |range| whose code is |code|, preferring
// the one with the smallest |rank| (the first on a tie), or nothing. Every
// counter is computed and compared, and the best match kept by masks, so
// the time taken does not tell whether, or where, the code matched.
// REQUIRES: ValidDigits(digits) && ValidAlgorithm(algorithm)
template <typename Rank>
std::optional<std::uint64_t> FindCode(const std::vector<std::uint8_t>& key, std::string_view code,
                                      std::uint64_t first, std::uint64_t last, int digits,
                                      OtpAlgorithm algorithm, Rank rank) {
  std::uint64_t found = 0;  // all ones once a counter matched
  std::uint64_t best = 0;
  std::uint64_t best_rank = 0;
  for (std::uint64_t s = first;; ++s) {
    const std::string candidate = Code(key, s, digits, algorithm);
    const std::uint64_t match =
        0u - std::uint64_t{constant_time::TextEqualMask(code, candidate) & 1u};
    const std::uint64_t s_rank = rank(s);
    const std::uint64_t better = match & (~found | constant_time::LessMask(s_rank, best_rank));
    best = (best & ~better) | (s & better);
    best_rank = (best_rank & ~better) | (s_rank & better);
    found |= match;
    if (s == last) break;  // before ++s, which could wrap at the last counter
  }
  // Whether the code matched, and which counter, is the answer the caller
  // asks for: public from here on.
  if (constant_time::Declassify(found) == 0) return std::nullopt;
  return constant_time::Declassify(best);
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
  return find_totp_code(key, code, unix_time, 0, period, window, digits, algorithm).has_value();
}

std::optional<std::uint64_t> totp_counter(std::int64_t unix_time, std::int64_t start,
                                          std::int64_t period) {
  if (period < 1 || unix_time < start) return std::nullopt;
  return (static_cast<std::uint64_t>(unix_time) - static_cast<std::uint64_t>(start)) /
         static_cast<std::uint64_t>(period);
}

std::optional<std::int64_t> find_totp_code(const std::vector<std::uint8_t>& key,
                                           std::string_view code, std::int64_t unix_time,
                                           std::int64_t start, std::int64_t period,
                                           std::int32_t window, int digits,
                                           OtpAlgorithm algorithm) {
  if (window < 0 || period < 1 || !ValidDigits(digits) || !ValidAlgorithm(algorithm)) {
    return std::nullopt;
  }
  if (code.size() != static_cast<std::size_t>(digits)) return std::nullopt;
  const std::optional<StepRange> range = TotpSteps(unix_time, start, period, window);
  if (!range) return std::nullopt;
  // Nearest to now first; of two at the same distance, the earlier.
  const auto rank = [&range](std::uint64_t s) {
    const std::int64_t offset = range->Offset(s);
    return static_cast<std::uint64_t>(2 * (offset < 0 ? -offset : offset) + (offset > 0 ? 1 : 0));
  };
  const std::optional<std::uint64_t> step =
      FindCode(key, code, range->first, range->last, digits, algorithm, rank);
  if (!step) return std::nullopt;
  return range->Offset(*step);
}

std::optional<std::uint64_t> find_hotp_code(const std::vector<std::uint8_t>& key,
                                            std::string_view code, std::uint64_t counter,
                                            std::int32_t look_ahead, int digits,
                                            OtpAlgorithm algorithm) {
  if (look_ahead < 0 || !ValidDigits(digits) || !ValidAlgorithm(algorithm)) return std::nullopt;
  if (code.size() != static_cast<std::size_t>(digits)) return std::nullopt;
  const auto width = static_cast<std::uint64_t>(look_ahead);
  const std::uint64_t last = counter > std::numeric_limits<std::uint64_t>::max() - width
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : counter + width;
  return FindCode(key, code, counter, last, digits, algorithm, [](std::uint64_t s) { return s; });
}

const char* algorithm_name(OtpAlgorithm algorithm) {
  switch (algorithm) {
    case OtpAlgorithm::kSha1:
      return "SHA1";
    case OtpAlgorithm::kSha256:
      return "SHA256";
    case OtpAlgorithm::kSha512:
      return "SHA512";
  }
  return "";
}

std::optional<OtpAlgorithm> parse_algorithm(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "sha1") return OtpAlgorithm::kSha1;
  if (lower == "sha256") return OtpAlgorithm::kSha256;
  if (lower == "sha512") return OtpAlgorithm::kSha512;
  return std::nullopt;
}

}  // namespace otp
}  // namespace brevimo
