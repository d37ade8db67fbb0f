// The logical functions of FIPS 180-4, section 4.1, under the standard's own
// names, for the portable SHA-1, SHA-256 and SHA-512 code: Ch, Parity and
// Maj here; each hash defines its BigSigma0/1 and SmallSigma0/1 (the
// standard's upper- and lower-case sigma) with its own rotations. The
// hardware kernels name their vector forms alike.
#ifndef BREVIMO_ENGINES_COMMON_FIPS180_FUNCTIONS_H_
#define BREVIMO_ENGINES_COMMON_FIPS180_FUNCTIONS_H_

#include <cstddef>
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

// Sha2Rounds is steps 2 to 4 of the SHA-256 and SHA-512 compressions
// (sections 6.2.2 and 6.4.2): the working variables from |state|, one round
// per word of the expanded schedule |w| with the round constants |k|, and
// their sum into |state|. |Functions| holds the hash's BigSigma0 and
// BigSigma1.
template <typename Functions, typename Word, std::size_t kRounds>
inline void Sha2Rounds(Word state[8], const Word (&w)[kRounds], const Word (&k)[kRounds]) {
  Word a = state[0], b = state[1], c = state[2], d = state[3];
  Word e = state[4], f = state[5], g = state[6], h = state[7];
  for (std::size_t t = 0; t < kRounds; ++t) {
    const Word t1 = h + Functions::BigSigma1(e) + Ch(e, f, g) + k[t] + w[t];
    const Word t2 = Functions::BigSigma0(a) + Maj(a, b, c);
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// StoreBigEndian64 writes |value| as eight bytes, most significant first:
// the message length at the end of the padding (section 5.1).
inline void StoreBigEndian64(std::uint64_t value, std::uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
}

}  // namespace fips180
}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_FIPS180_FUNCTIONS_H_
