// Escaping text shown on a terminal.
#include "tool/common/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevimo_tool {
namespace {

// SequenceLength returns the length of the well-formed UTF-8 sequence of a
// printable character at |at| (RFC 3629: no overlong form, no surrogate,
// nothing above U+10FFFF, and no C1 control), or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code_point = lead & 0x1fu, minimum = 0xa0;  // from U+00A0: C1 is a control
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code_point = lead & 0x0fu, minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code_point = lead & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0u) != 0x80u) return 0;
    code_point = (code_point << 6) | (next & 0x3fu);
  }
  if (code_point < minimum || code_point > 0x10ffff) return 0;
  if (code_point >= 0xd800 && code_point <= 0xdfff) return 0;
  return length;
}

}  // namespace

std::string ShownText(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\\') {
      shown += "\\\\";
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at++]);
    shown += "\\x";
    shown += kDigits[byte >> 4];
    shown += kDigits[byte & 0x0f];
  }
  return shown;
}

bool NeedsEscaping(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) return true;
    at += length;
  }
  return false;
}

}  // namespace brevimo_tool
