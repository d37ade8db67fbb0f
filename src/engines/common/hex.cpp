// The engines' hexadecimal codec.
#include "engines/common/hex.h"

#include <cstdint>

#include "engines/common/constant_time.h"

namespace brevimo {
namespace {

// White space as the "C" locale's isspace sees it; the engines never change
// the locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// DecodePiece reads one piece of one or two characters as described for
// from_hex. It decodes salts, which are public: where the digits run is read
// by branches. A "0x" prefix needs no case of its own: it could only be followed
// by digits in a longer piece, and on its own strtol reads it as 0, which is
// what the digit run "0" gives. The value never exceeds 0xff, so there is no
// overflow to mirror.
std::uint8_t DecodePiece(const char* piece, std::size_t length) {
  std::size_t i = 0;
  while (i < length && IsSpace(piece[i])) ++i;
  bool negative = false;
  if (i < length && (piece[i] == '+' || piece[i] == '-')) {
    negative = piece[i] == '-';
    ++i;
  }
  unsigned value = 0;
  for (int digit; i < length && (digit = HexDigitValue(piece[i])) >= 0; ++i) {
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (negative) value = 0u - value;  // unsigned: wraps, as the low 8 bits want
  return static_cast<std::uint8_t>(value & 0xffu);
}

}  // namespace

char HexDigit(unsigned nibble, HexLetters letters) {
  // 9 - nibble wraps to a large number exactly when nibble > 9; its high
  // bits then add the distance from '0' + 10 to the letter 'a' or 'A'.
  const unsigned to_letter = letters == HexLetters::kUpper ? 'A' - '0' - 10 : 'a' - '0' - 10;
  return static_cast<char>('0' + nibble + (((9u - nibble) >> 8) & to_letter));
}

int HexDigitValue(char c) {
  // By masks, not branches: the digits may be a secret's (a key URI's
  // percent-encoded secret). Setting bit 5 folds upper-case letters onto
  // lower case and leaves the digits as they are.
  using constant_time::InRangeMask;
  const std::uint32_t x = static_cast<unsigned char>(c);
  const std::uint32_t folded = x | 0x20u;
  const std::uint32_t digit = InRangeMask(x, '0', '9');
  const std::uint32_t letter = InRangeMask(folded, 'a', 'f');
  const std::uint32_t value = (digit & (x - '0')) | (letter & (folded - 'a' + 10));
  const std::uint32_t valid = digit | letter;
  return static_cast<int>(value & valid) - static_cast<int>(~valid & 1u);
}

bool IsLowerHex(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

std::string to_hex(const std::uint8_t* data, std::size_t length) {
  std::string text(2 * length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned byte = data[i];
    text[2 * i] = HexDigit(byte >> 4, HexLetters::kLower);
    text[2 * i + 1] = HexDigit(byte & 0x0fu, HexLetters::kLower);
  }
  return text;
}

std::vector<std::uint8_t> from_hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + 1) / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::size_t piece_length = text.size() - i < 2 ? 1 : 2;
    bytes.push_back(DecodePiece(text.data() + i, piece_length));
  }
  return bytes;
}

}  // namespace brevimo
