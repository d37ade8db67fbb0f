// The logical functions of FIPS 180-4, section 4.1, under the standard's own
// names, for the portable SHA-1, SHA-256 and SHA-512 code: Ch, Parity and
// Maj here; each hash defines its BigSigma0/1 and SmallSigma0/1 (the
// standard's upper- and lower-case sigma) with its own rotations. The
// hardware kernels name their vector forms alike.
#ifndef BREVIMO_ENGINES_FIPS180_FUNCTIONS_H_
#define BREVIMO_ENGINES_FIPS180_FUNCTIONS_H_

#include <cstdint>
#include <limits>
#include <type_traits>

namespace brevimo {
namespace crypto {
namespace internal {
namespace fips180 {

// Words are 32 or 64 bits, never promoted to int.
template <typename Word>
constexpr bool kIsWord = std::is_same_v<Word, std::uint32_t> || std::is_same_v<Word, std::uint64_t>;

// Rotr is ROTR^n, section 3.2, for 0 < n < the word size.
template <unsigned N, typename Word>
constexpr Word Rotr(Word x) {
  static_assert(kIsWord<Word> && N > 0 && N < std::numeric_limits<Word>::digits);
  return (x >> N) | (x << (std::numeric_limits<Word>::digits - N));
}

// Rotl is ROTL^n, section 3.2, for 0 < n < the word size.
template <unsigned N, typename Word>
constexpr Word Rotl(Word x) {
  static_assert(kIsWord<Word> && N > 0 && N < std::numeric_limits<Word>::digits);
  return (x << N) | (x >> (std::numeric_limits<Word>::digits - N));
}

template <typename Word>
constexpr Word Ch(Word x, Word y, Word z) {
  static_assert(kIsWord<Word>);
  return (x & y) ^ (~x & z);
}

template <typename Word>
constexpr Word Parity(Word x, Word y, Word z) {
  static_assert(kIsWord<Word>);
  return x ^ y ^ z;
}

template <typename Word>
constexpr Word Maj(Word x, Word y, Word z) {
  static_assert(kIsWord<Word>);
  return (x & y) ^ (x & z) ^ (y & z);
}

}  // namespace fips180
}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_FIPS180_FUNCTIONS_H_
