// Base32 (RFC 4648, section 6): the text that one-time-code secrets travel
// in, between an issuer and an authenticator app.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"
#include "engines/common/constant_time.h"

namespace brevimo {
namespace otp {
namespace {

// Digit returns the character of a 5-bit value in the alphabet of RFC 4648,
// table 3 ("A" to "Z", then "2" to "7"), by arithmetic rather than from a
// table, since the bytes encoded are a secret.
char Digit(std::uint32_t value) {
  // 25 - value wraps to a large number exactly when value > 25; its high
  // bits then take 'A' + 26 - '2' = 41 off, to land on '2'.
  return static_cast<char>('A' + value - (((25u - value) >> 8) & 41u));
}

// What a character of Base32 text is. Where the digits, spaces and padding
// lie is the text's layout; only the digits' values are the secret.
enum class Kind : std::uint32_t { kDigit, kSpace, kPadding, kOther };

// Classified is a character's kind and, for a digit, its 5-bit value.
struct Classified {
  Kind kind;
  std::uint32_t value;
};

// Classify reads a character in either case without a branch or a table
// on it: the text is a secret key. Only its kind is made public.
Classified Classify(char c) {
  using constant_time::EqualMask;
  using constant_time::InRangeMask;
  const std::uint32_t x = static_cast<unsigned char>(c);
  const std::uint32_t upper = InRangeMask(x, 'A', 'Z');
  const std::uint32_t lower = InRangeMask(x, 'a', 'z');
  const std::uint32_t number = InRangeMask(x, '2', '7');
  const std::uint32_t value = (upper & (x - 'A')) | (lower & (x - 'a')) | (number & (x - '2' + 26));
  const std::uint32_t digit = upper | lower | number;
  const std::uint32_t space = EqualMask(x, ' ');
  const std::uint32_t padding = EqualMask(x, '=');
  const std::uint32_t other = ~(digit | space | padding);
  const std::uint32_t kind = (space & static_cast<std::uint32_t>(Kind::kSpace)) |
                             (padding & static_cast<std::uint32_t>(Kind::kPadding)) |
                             (other & static_cast<std::uint32_t>(Kind::kOther));
  return {static_cast<Kind>(constant_time::Declassify(kind)), value};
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
    const Classified classified = Classify(c);
    if (classified.kind == Kind::kSpace) continue;
    if (classified.kind == Kind::kPadding) {
      ++padding;
      continue;
    }
    // A stray character or data after '='.
    if (classified.kind == Kind::kOther || padding > 0) return std::nullopt;
    pending = (pending << 5) | classified.value;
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
      text += Digit((pending >> pending_bits) & 31u);
    }
    pending &= (1u << pending_bits) - 1;
  }
  if (pending_bits > 0) text += Digit((pending << (5 - pending_bits)) & 31u);
  return text;
}

}  // namespace otp
}  // namespace brevimo
