// Base64 text of bytes (RFC 4648, section 4), the tool's one codec of it:
// the standard alphabet, padded, as authenticator exports and Django's
// stored passwords write it, and passlib's adapted alphabet ('.' for '+',
// no padding).
#ifndef BREVIMO_TOOL_COMMON_BASE64_H_
#define BREVIMO_TOOL_COMMON_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo_tool {

// Base64Alphabet is the alphabet and the padding of a base64 text.
enum class Base64Alphabet {
  kStandard,  // A-Z a-z 0-9 + /, '=' padding to a multiple of 4
  kPasslib,   // A-Z a-z 0-9 . /, no padding (passlib's "ab64")
};

// Base64Encode returns |length| bytes at |data| as base64 in |alphabet|.
// |data| may be null when |length| is 0.
std::string Base64Encode(const std::uint8_t* data, std::size_t length, Base64Alphabet alphabet);

// Base64Decode reads base64 text in |alphabet|: only its characters, then
// for the standard alphabet the padding that completes the last group of 4
// ('=' may also be left out), for passlib's none. The unused low bits of
// the last character must be zero, so that one text has one reading.
// Nothing for any other text, or a length no encoding has (one character
// past a group of 4). The text may be a secret: the bytes of a failed
// decoding are wiped.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text,
                                                      Base64Alphabet alphabet);

// IsBase64Text tells whether |text| is |length| characters long and all of
// them in |alphabet| (its padding '=' included for the standard one): a
// cheap test of a field's form before it is decoded.
bool IsBase64Text(std::string_view text, std::size_t length, Base64Alphabet alphabet);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_BASE64_H_
