// Constant-time helpers for the engines' secret paths, and the one mark the
// constant-time check needs inside them.
//
// make ct runs the engines under valgrind's memcheck with every secret byte
// marked undefined, so that a branch or a memory index that depends on a
// secret is reported. A value computed from secrets that is public by design
// (whether a signature matched: the caller asks exactly that) is passed
// through Declassify where it becomes public, with a comment saying why. In
// every build but that check's (BREVIMO_CONSTANT_TIME_CHECK), Declassify
// does nothing.
#ifndef BREVIMO_ENGINES_COMMON_CONSTANT_TIME_H_
#define BREVIMO_ENGINES_COMMON_CONSTANT_TIME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(BREVIMO_CONSTANT_TIME_CHECK)
#include <valgrind/memcheck.h>
#endif

namespace brevimo {
namespace constant_time {

// Declassify returns |value|, marked public for the constant-time check.
template <typename T>
T Declassify(T value) {
#if defined(BREVIMO_CONSTANT_TIME_CHECK)
  VALGRIND_MAKE_MEM_DEFINED(&value, sizeof(value));
#endif
  return value;
}

// EqualMask returns all ones when |a| == |b|, else 0.
inline std::uint32_t EqualMask(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t x = a ^ b;
  // x | -x has its top bit set exactly when x is not 0.
  return ((x | (0u - x)) >> 31) - 1u;
}

// InRangeMask returns all ones when |low| <= |value| <= |high|, else 0.
// REQUIRES: all three below 2^31.
inline std::uint32_t InRangeMask(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  // Either difference wraps past 2^31 exactly when |value| is out of range.
  return ((((value - low) | (high - value)) >> 31) & 1u) - 1u;
}

// LessMask returns all ones when |a| < |b|, else 0: the borrow out of the
// top bit of a - b.
inline std::uint64_t LessMask(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t borrow = (~a & b) | (~(a ^ b) & (a - b));
  return 0u - (borrow >> 63);
}

// TextEqualMask returns all ones when |a| and |b| are byte for byte equal,
// else 0. Texts of different lengths differ at once (lengths are public);
// otherwise every byte is read.
inline std::uint32_t TextEqualMask(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return 0;
  std::uint32_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<std::uint8_t>(a[i]) ^ static_cast<std::uint8_t>(b[i]);
  }
  return EqualMask(difference, 0);
}

// FixedDigits returns the last |digits| decimal digits of |value| (|value|
// modulo 10^|digits|), with leading zeros: the same loop for every value,
// where std::to_string's length and digit table would follow the (secret)
// code, and only divisions by the constant 10, which compilers make
// multiplications, where a division instruction's time may depend on its
// operands.
inline std::string FixedDigits(std::uint32_t value, std::size_t digits) {
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0;) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return text;
}

}  // namespace constant_time
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_CONSTANT_TIME_H_
