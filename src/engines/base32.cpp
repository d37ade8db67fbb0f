// Base32 (RFC 4648, section 6): the text that one-time-code secrets travel
// in, between an issuer and an authenticator app.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"

namespace brevimo {
namespace otp {
namespace {

// The alphabet of RFC 4648, table 3.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// DigitValue returns the 5-bit value of a Base32 digit in either case, or
// -1 for any other character.
int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 8 * 5 + 5);
  std::uint32_t pending = 0;  // the bits not yet written, |pending_bits| of them
  int pending_bits = 0;
  std::size_t digits = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = DigitValue(c);
    if (value < 0 || padding > 0) return std::nullopt;  // a stray character or data after '='
    pending = (pending << 5) | static_cast<std::uint32_t>(value);
    pending_bits += 5;
    ++digits;
    if (pending_bits >= 8) {
      pending_bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(pending >> pending_bits));
      pending &= (1u << pending_bits) - 1;
    }
  }
  // A group of 8 digits holds 5 bytes; a last group of 2, 4, 5 or 7 digits
  // holds 1 to 4. No byte count ends in 1, 3 or 6 digits. Padding, when
  // given, fills the last group up to 8 characters exactly.
  const std::size_t tail = digits % 8;
  if (tail == 1 || tail == 3 || tail == 6) return std::nullopt;
  if (padding > 0 && (tail == 0 || tail + padding != 8)) return std::nullopt;
  return bytes;
}

std::string base32_encode(const std::uint8_t* data, std::size_t length) {
  std::string text;
  text.reserve(length / 5 * 8 + 8);
  std::uint32_t pending = 0;
  int pending_bits = 0;
  for (std::size_t i = 0; i < length; ++i) {
    pending = (pending << 8) | data[i];
    pending_bits += 8;
    while (pending_bits >= 5) {
      pending_bits -= 5;
      text += kAlphabet[(pending >> pending_bits) & 31u];
    }
    pending &= (1u << pending_bits) - 1;
  }
  if (pending_bits > 0) text += kAlphabet[(pending << (5 - pending_bits)) & 31u];
  return text;
}

}  // namespace otp
}  // namespace brevimo
