// Base32 and the standard one-time codes with arbitrary text, keys, times,
// periods, start times, windows and digit counts; HMAC-SHA-1 and
// HMAC-SHA-512, MACs under the codes, against OpenSSL.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "fuzz_check.h"

namespace otp = brevimo::otp;

namespace {

bool IsDigits(const std::string& text, int count) {
  if (text.size() != static_cast<std::size_t>(count)) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// IsUriText tells whether |text| holds only what a key URI may: unreserved
// characters, percent escapes and the URI's own delimiters.
bool IsUriText(const std::string& text) {
  for (const char c : text) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || std::strchr("-._~%:/?&=", c) != nullptr;
    if (!allowed || c == '\0') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int digits = input.ConsumeIntegralInRange<int>(5, 9);
  const std::int64_t time = input.ConsumeIntegral<std::int64_t>();
  const std::int64_t period = input.ConsumeBool()
                                  ? input.ConsumeIntegralInRange<std::int64_t>(-2, 120)
                                  : input.ConsumeIntegral<std::int64_t>();
  // Every step of the window costs one MAC, so it stays small here; the
  // ends of time are reached through extreme times and periods instead.
  const std::int32_t window = input.ConsumeIntegralInRange<std::int32_t>(-2, 3);
  const otp::OtpAlgorithm algorithm = input.PickValueInArray(
      {otp::OtpAlgorithm::kSha1, otp::OtpAlgorithm::kSha256, otp::OtpAlgorithm::kSha512});
  const std::int64_t start = input.ConsumeBool() ? 0 : input.ConsumeIntegral<std::int64_t>();
  const std::string issuer = input.ConsumeRandomLengthString(40);
  const std::string account = input.ConsumeRandomLengthString(40);
  const std::string text = input.ConsumeRemainingBytesAsString();
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());

  // Base32: whatever decodes encodes canonically and decodes back; any
  // bytes survive a round trip.
  const std::optional<std::vector<std::uint8_t>> decoded = otp::base32_decode(text);
  if (decoded) {
    const std::string canonical = otp::base32_encode(decoded->data(), decoded->size());
    FUZZ_CHECK(otp::base32_decode(canonical) == decoded);
    FUZZ_CHECK(canonical.size() == (decoded->size() * 8 + 4) / 5);
  }
  FUZZ_CHECK(otp::base32_decode(otp::base32_encode(bytes.data(), bytes.size())) == bytes);

  // HMAC-SHA-1 against OpenSSL, the text's first half as key.
  const std::size_t half = bytes.size() / 2;
  static const std::uint8_t kNothing = 0;
  unsigned char theirs[EVP_MAX_MD_SIZE];
  unsigned int their_length = 0;
  FUZZ_CHECK(HMAC(EVP_sha1(), half == 0 ? &kNothing : bytes.data(), static_cast<int>(half),
                  bytes.size() == half ? &kNothing : bytes.data() + half, bytes.size() - half,
                  theirs, &their_length) != nullptr);
  const brevimo::crypto::Sha1Digest ours = brevimo::crypto::hmac_sha1_bytes(
      bytes.data(), half, bytes.data() + half, bytes.size() - half);
  FUZZ_CHECK(their_length == ours.size() && std::memcmp(ours.data(), theirs, ours.size()) == 0);
  // And HMAC-SHA-512, the same way.
  FUZZ_CHECK(HMAC(EVP_sha512(), half == 0 ? &kNothing : bytes.data(), static_cast<int>(half),
                  bytes.size() == half ? &kNothing : bytes.data() + half, bytes.size() - half,
                  theirs, &their_length) != nullptr);
  const brevimo::crypto::Sha512Digest ours512 = brevimo::crypto::hmac_sha512_bytes(
      bytes.data(), half, bytes.data() + half, bytes.size() - half);
  FUZZ_CHECK(their_length == ours512.size() &&
             std::memcmp(ours512.data(), theirs, ours512.size()) == 0);

  // Codes: refused exactly for bad parameters; otherwise the HOTP code of
  // the step, accepted by the check within any window of 0 or more.
  const bool valid = digits >= 6 && digits <= 8 && period >= 1 && time >= 0;
  const std::optional<std::string> code = otp::totp_code(bytes, time, period, digits, algorithm);
  FUZZ_CHECK(code.has_value() == valid);
  if (code) {
    FUZZ_CHECK(IsDigits(*code, digits));
    FUZZ_CHECK(code ==
               otp::hotp_code(bytes, static_cast<std::uint64_t>(time / period), digits, algorithm));
    FUZZ_CHECK(otp::verify_totp_code(bytes, *code, time, period, window, digits, algorithm) ==
               (window >= 0));
  }
  // From any start time T0: the step's own code is found at offset 0 (the
  // nearest), and an HOTP code at its own counter.
  const std::optional<std::uint64_t> counter =
      period >= 1 ? otp::totp_counter(time, start, period) : std::nullopt;
  FUZZ_CHECK(counter.has_value() == (period >= 1 && time >= start));
  if (counter && digits >= 6 && digits <= 8) {
    const std::string own = *otp::hotp_code(bytes, *counter, digits, algorithm);
    FUZZ_CHECK(otp::find_totp_code(bytes, own, time, start, period, window, digits, algorithm) ==
               (window >= 0 ? std::optional<std::int64_t>(0) : std::nullopt));
    FUZZ_CHECK(otp::find_hotp_code(bytes, own, *counter, window, digits, algorithm) ==
               (window >= 0 ? std::optional<std::uint64_t>(*counter) : std::nullopt));
  }
  // Any text as a presented code: no crash, and refused when its length is
  // wrong.
  const bool accepted = otp::verify_totp_code(bytes, text, time, period, window, digits, algorithm);
  if (text.size() != static_cast<std::size_t>(digits) || window < 0) FUZZ_CHECK(!accepted);

  // The key URI: made for good labels (text an app can show, without the
  // label's colon), and then only of URI characters.
  const otp::KeyUriOptions options{issuer, account, text, algorithm, digits, period};
  const std::optional<std::string> uri = otp::key_uri(options);
  const bool labels_ok = !issuer.empty() && !account.empty() &&
                         issuer.find(':') == std::string::npos &&
                         account.find(':') == std::string::npos && otp::is_label_text(issuer) &&
                         otp::is_label_text(account);
  FUZZ_CHECK(uri.has_value() == (labels_ok && decoded && !decoded->empty() && digits >= 6 &&
                                 digits <= 8 && period >= 1));
  if (uri) FUZZ_CHECK(uri->rfind("otpauth://totp/", 0) == 0 && IsUriText(*uri));
  return 0;
}
