// The tool's base64 codec.
#include "tool/common/base64.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/common/wipe.h"

namespace brevimo_tool {
namespace {

// The two tables differ only at index 62, '+' against '.'. DigitValue computes the same values
// arithmetically instead of searching them.
constexpr char kStandardDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPasslibDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789./";

const char* Digits(Base64Alphabet alphabet) {
  return alphabet == Base64Alphabet::kStandard ? kStandardDigits : kPasslibDigits;
}

// DigitValue is the value of |c| in |alphabet|, or -1.
int DigitValue(char c, Base64Alphabet alphabet) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '/') return 63;
  // Index 62 depends on the alphabet. A '+' in passlib text, or a '.' in standard text, gives -1.
  if (c == (alphabet == Base64Alphabet::kStandard ? '+' : '.')) return 62;
  return -1;
}

}  // namespace

std::string Base64Encode(const std::uint8_t* data, std::size_t length, Base64Alphabet alphabet) {
  const char* digits = Digits(alphabet);
  std::string text;
  // Room for the padded length. For example, 5 bytes take 8 characters. Passlib text is never
  // longer, so it fits too.
  text.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t count = length - i < 3 ? length - i : 3;
    std::uint32_t group = std::uint32_t{data[i]} << 16;
    if (count > 1) group |= std::uint32_t{data[i + 1]} << 8;
    if (count > 2) group |= data[i + 2];
    // A group of count bytes yields count + 1 digits. One byte gives 2 digits plus "==", two bytes
    // give 3 plus "=", and three bytes give 4.
    for (std::size_t j = 0; j <= count; ++j) text += digits[(group >> (18 - 6 * j)) & 63u];
    if (alphabet == Base64Alphabet::kStandard) text.append(3 - count, '=');
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text,
                                                      Base64Alphabet alphabet) {
  // '=' is stripped only when the length is a multiple of 4. For example, "QQ==" becomes "QQ",
  // while the '=' in "QQ=" stays and is then refused as no digit.
  if (alphabet == Base64Alphabet::kStandard && text.size() % 4 == 0) {
    // Up to two '=' complete the last group; without them it stands alone.
    for (int i = 0; i < 2 && !text.empty() && text.back() == '='; ++i) text.remove_suffix(1);
  }
  // After the whole groups, one character carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const int value = DigitValue(c, alphabet);
    if (value < 0) {
      Wipe(bytes);
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    // Each time 8 or more bits are gathered, the top byte is emitted and only the bits below it
    // are kept. For example, "QQ" is 16 then 16: 12 bits give the byte 65, and 4 zero bits are
    // left. "QR" leaves a set bit and is refused.
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  if (bits != 0) {  // unused low bits that are set: a text no encoder writes
    Wipe(bytes);
    return std::nullopt;
  }
  return bytes;
}

bool IsBase64Text(std::string_view text, std::size_t length, Base64Alphabet alphabet) {
  if (text.size() != length) return false;
  for (const char c : text) {
    // '=' passes at any position here. The strict placement is tested only by Base64Decode.
    if (DigitValue(c, alphabet) < 0 && !(alphabet == Base64Alphabet::kStandard && c == '=')) {
      return false;
    }
  }
  return true;
}

}  // namespace brevimo_tool
