// The hexadecimal codec of the engines, the only one: to_hex and the single
// digits both ways run without a branch or a table on the bytes, which are
// often secret; from_hex reads salts. Internal: the public interfaces take
// and give text, and only the engines' sources (and their tests) see these.
#ifndef BREVIMO_ENGINES_COMMON_HEX_H_
#define BREVIMO_ENGINES_COMMON_HEX_H_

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

// The letters of the digits 10 to 15: to_hex writes lower case; RFC 3986's
// percent-encoding wants upper case.
enum class HexLetters { kLower, kUpper };

// HexDigit returns the digit of |nibble| (0 to 15) by arithmetic, not from a
// table: the bytes are often secret (a MAC before it is compared, a derived
// key), and a table index would follow them into the cache.
char HexDigit(unsigned nibble, HexLetters letters);

// HexDigitValue returns the value of a hexadecimal digit of either case, or
// -1 for any other character, by arithmetic, with no branch on |c|.
int HexDigitValue(char c);

// IsLowerHex tells whether |text| is |length| lower-case hexadecimal digits,
// as to_hex writes them.
bool IsLowerHex(const std::string& text, std::size_t length);

}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_HEX_H_
