// The tool's hexadecimal codec.
#include "tool/common/hex.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/common/wipe.h"

namespace brevimo_tool {
namespace {

// DigitValue is the value of a hexadecimal digit of either case; -1 for
// any other character. Setting bit 5 turns 'A'-'F', and no other
// character, into 'a'-'f'.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // For example, 'F' (0x46) becomes 0x66, which is 'f'.
  const int lower = c | 0x20;
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

int HexDigitValue(char c) { return DigitValue(c); }

std::string ToHex(const std::uint8_t* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Sized at two characters per byte and filled in place.
  std::string hex(2 * length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    // The high nibble comes first. For example, 0xa5 is written "a5".
    hex[2 * i] = kDigits[data[i] >> 4];
    hex[2 * i + 1] = kDigits[data[i] & 0x0f];
  }
  return hex;
}

bool DecodeHexExactly(std::string_view text, std::uint8_t* bytes, std::size_t length) {
  // The length is checked before any byte is written. Only a bad digit found part way can leave
  // earlier bytes written.
  if (text.size() != 2 * length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const int high = DigitValue(text[2 * i]);
    const int low = DigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> HexDecode(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;
  for (const char c : text) {
    // Spaces are skipped anywhere, even between the two digits of one byte. For example, "a 5"
    // reads as 0xa5.
    if (c == ' ') continue;
    const int value = DigitValue(c);
    if (value < 0) {
      Wipe(bytes);
      return std::nullopt;
    }
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  // A pending high digit means the digit count was odd. The bytes already decoded are wiped.
  if (high >= 0) {
    Wipe(bytes);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace brevimo_tool
