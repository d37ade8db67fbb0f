// Enrolling a phone for standard one-time codes: a random secret and the
// otpauth://totp/ key URI that an authenticator app reads from a QR code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "engines/common/hex.h"
#include "engines/common/os_random.h"

namespace brevimo {
namespace otp {
namespace {

// Far above any useful key (HMAC hashes keys longer than a block), and low
// enough that a wrong size cannot exhaust memory.
constexpr std::size_t kMaxSecretBytes = 1024;

// PercentEncode writes every byte outside the unreserved set of RFC 3986,
// section 2.3 (letters, digits, "-", ".", "_", "~") as "%" and two
// upper-case hexadecimal digits (section 2.1).
std::string PercentEncode(const std::string& text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += HexDigit(byte >> 4, HexLetters::kUpper);
      encoded += HexDigit(byte & 15u, HexLetters::kUpper);
    }
  }
  return encoded;
}

// ValidLabelPart tells whether |text| can stand on one side of the label's
// colon: apps split "Issuer:Account" at the first colon, even an encoded one.
bool ValidLabelPart(const std::string& text) {
  return !text.empty() && text.find(':') == std::string::npos && is_label_text(text);
}

}  // namespace

bool is_label_text(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7f) return false;
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2, code_point = lead & 0x1fu, minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3, code_point = lead & 0x0fu, minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4, code_point = lead & 0x07u, minimum = 0x10000;
    } else {
      return false;  // a continuation byte, or a lead no code point has
    }
    if (text.size() - i < length) return false;
    for (std::size_t j = 1; j < length; ++j) {
      const auto next = static_cast<unsigned char>(text[i + j]);
      if ((next & 0xc0u) != 0x80u) return false;
      code_point = (code_point << 6) | (next & 0x3fu);
    }
    if (code_point < minimum || code_point > 0x10ffff) return false;
    if (code_point >= 0xd800 && code_point <= 0xdfff) return false;
    if (code_point <= 0x9f) return false;  // C1
    i += length;
  }
  return true;
}

std::string generate_secret(std::size_t bytes) {
  if (bytes == 0 || bytes > kMaxSecretBytes) return "";
  std::vector<std::uint8_t> secret(bytes);
  if (!internal::FillWithOsRandom(secret.data(), secret.size())) return "";
  return base32_encode(secret.data(), secret.size());
}

std::optional<std::string> key_uri(const KeyUriOptions& options) {
  if (!ValidLabelPart(options.issuer) || !ValidLabelPart(options.account)) return std::nullopt;
  const bool hotp = options.type == OtpType::kHotp;
  if (!hotp && options.type != OtpType::kTotp) return std::nullopt;
  if (options.digits < 6 || options.digits > 8 || (!hotp && options.period < 1)) {
    return std::nullopt;
  }
  if (options.algorithm != OtpAlgorithm::kSha1 && options.algorithm != OtpAlgorithm::kSha256 &&
      options.algorithm != OtpAlgorithm::kSha512) {
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> secret = base32_decode(options.secret);
  if (!secret || secret->empty()) return std::nullopt;
  std::string canonical = base32_encode(secret->data(), secret->size());
  crypto::secure_wipe(secret->data(), secret->size());

  const std::string issuer = PercentEncode(options.issuer);
  std::string uri = std::string(hotp ? "otpauth://hotp/" : "otpauth://totp/") + issuer + ":" +
                    PercentEncode(options.account) + "?secret=" + canonical + "&issuer=" + issuer +
                    "&algorithm=" + algorithm_name(options.algorithm) +
                    "&digits=" + std::to_string(options.digits) +
                    (hotp ? "&counter=" + std::to_string(options.counter)
                          : "&period=" + std::to_string(options.period));
  crypto::secure_wipe(canonical.data(), canonical.size());
  return uri;
}

}  // namespace otp
}  // namespace brevimo
