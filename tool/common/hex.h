// Hexadecimal text of bytes, the tool's one codec: digests and keys written
// in lower case, digests and secrets read in either case.
#ifndef BREVIMO_TOOL_COMMON_HEX_H_
#define BREVIMO_TOOL_COMMON_HEX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo_tool {

// HexDigitValue returns the value of a hexadecimal digit of either case, or
// -1 for any other character.
int HexDigitValue(char c);

// ToHex returns |length| bytes as lower-case hexadecimal, two digits a byte.
std::string ToHex(const std::uint8_t* data, std::size_t length);

// DecodeHexExactly reads |text|, exactly 2 x |length| hexadecimal digits of
// either case and nothing else, into the |length| bytes at |bytes|. False
// for any other text; |bytes| may then hold part of it.
bool DecodeHexExactly(std::string_view text, std::uint8_t* bytes, std::size_t length);

// HexDecode reads hexadecimal text, two digits per byte in either case,
// spaces ignored; nothing for any other character or an odd digit count.
// The text may be a secret: the bytes of a failed decoding are wiped.
std::optional<std::vector<std::uint8_t>> HexDecode(std::string_view text);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_HEX_H_
