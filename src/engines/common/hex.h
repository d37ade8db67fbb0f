// The hexadecimal codec of the engines. Internal: the public interfaces take
// and give text, and only the engines' sources (and their tests) see these.
#ifndef BREVIMO_ENGINES_HEX_H_
#define BREVIMO_ENGINES_HEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevimo {

// to_hex returns two lower-case hexadecimal digits per byte, high nibble
// first, with nothing between bytes. |data| may be null when |length| is 0.
std::string to_hex(const std::uint8_t* data, std::size_t length);

// from_hex decodes leniently and never fails. The text is read in pieces of
// two characters (the last piece of an odd-length text is one character);
// each piece is read as a base-16 number the way strtol reads it: leading
// white space skipped, an optional sign, then the longest run of hexadecimal
// digits of either case ("0x" contributes only its zero). The value, negated
// after a minus sign, is truncated to its low 8 bits; a piece without a digit
// gives 0. The result has (text.size() + 1) / 2 bytes.
std::vector<std::uint8_t> from_hex(const std::string& text);

}  // namespace brevimo

#endif  // BREVIMO_ENGINES_HEX_H_
