// SHA-256 compression on the x86 SHA extensions (SHA-NI, with SSSE3 and
// SSE4.1).
//
// Compiled for those features (-msha -msse4.1 on GCC and Clang): nothing here
// may run before the dispatch has seen them in CPUID (cpu_features.cpp), and
// the file defines no inline function with external linkage, so no copy built
// for those features can be picked by the linker for the rest of the program.
// On other targets, or without those flags, it reduces to a stub that reports
// the path absent from this build.
#include "engines/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__SHA__) && defined(__SSE4_1__)
#define BREVIMO_SHA256_SHANI 1
#include <immintrin.h>
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
// MSVC offers these intrinsics without any flag.
#define BREVIMO_SHA256_SHANI 1
#include <immintrin.h>
#include <intrin.h>
#endif

#if defined(BREVIMO_SHA256_SHANI)
#include <utility>
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_SHANI)

namespace {

// The rounds keep the state in two registers, one with the words A, B, E, F
// and one with C, D, G, H (lane 3 first).
BREVIMO_SHA256_INLINE void LoadState(const std::uint32_t state[8], __m128i& abef, __m128i& cdgh) {
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  abef = _mm_alignr_epi8(cdab, efgh, 8);
  cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

BREVIMO_SHA256_INLINE void StoreState(__m128i abef, __m128i cdgh, std::uint32_t state[8]) {
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  const __m128i dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  const __m128i hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

// FourRounds runs rounds 4Q to 4Q+3 and advances the message schedule held
// in w[0..3] (each register four consecutive schedule words).
//
// Each step of the schedule waits for the one before. In bulk hashing that
// wait is hidden: the next block's schedule runs during this block's rounds.
// When the message is the digest just computed (PBKDF2) it is not, and
// kShortChain takes one instruction off the wait: W[t-4], the one word of
// W[t-7] that comes from the step before, is added after SHA256MSG2 rather
// than before (it only reaches the result's last word, which SHA256MSG2 uses
// for nothing else), at the price of two more instructions.
template <std::size_t Q, bool kShortChain = false>
BREVIMO_SHA256_INLINE void FourRounds(__m128i& abef, __m128i& cdgh, __m128i (&w)[4]) {
  __m128i msg =
      _mm_add_epi32(w[Q % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[4 * Q])));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
  if constexpr (Q >= 3 && Q <= 14 && !kShortChain) {
    // W[t] for the next register: its sigma0 part came from SHA256MSG1; add
    // W[t-7] and let SHA256MSG2 add sigma1(W[t-2]).
    const __m128i w_minus_7 = _mm_alignr_epi8(w[Q % 4], w[(Q + 3) % 4], 4);
    w[(Q + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(Q + 1) % 4], w_minus_7), w[Q % 4]);
  } else if constexpr (Q >= 3 && Q <= 14) {
    const __m128i w_minus_7_to_5 = _mm_srli_si128(w[(Q + 3) % 4], 4);
    const __m128i w_minus_4 = _mm_slli_si128(w[Q % 4], 12);
    w[(Q + 1) % 4] = _mm_add_epi32(
        _mm_sha256msg2_epu32(_mm_add_epi32(w[(Q + 1) % 4], w_minus_7_to_5), w[Q % 4]), w_minus_4);
  }
  msg = _mm_shuffle_epi32(msg, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
  if constexpr (Q >= 1 && Q <= 12) {
    w[(Q + 3) % 4] = _mm_sha256msg1_epu32(w[(Q + 3) % 4], w[Q % 4]);
  }
}

template <std::size_t... Q>
BREVIMO_SHA256_INLINE void SixtyFourRounds(__m128i& abef, __m128i& cdgh, __m128i (&w)[4],
                                           std::index_sequence<Q...>) {
  (FourRounds<Q>(abef, cdgh, w), ...);
}

// Compress runs the 64 rounds on the message words in |w| from the state
// |abef|, |cdgh| and adds the state in, as one block of FIPS 180-4, 6.2.2.
BREVIMO_SHA256_INLINE void Compress(__m128i& abef, __m128i& cdgh, __m128i (&w)[4]) {
  const __m128i abef_in = abef;
  const __m128i cdgh_in = cdgh;
  SixtyFourRounds(abef, cdgh, w, std::make_index_sequence<16>{});
  abef = _mm_add_epi32(abef, abef_in);
  cdgh = _mm_add_epi32(cdgh, cdgh_in);
}

void ShaExtensionsCompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks,
                                 std::size_t count) {
  if (count == 0) return;
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i abef;
  __m128i cdgh;
  LoadState(state, abef, cdgh);
  for (std::size_t i = 0; i < count; ++i, blocks += 64) {
    const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
    __m128i w[4];
    for (int j = 0; j < 4; ++j) w[j] = _mm_shuffle_epi8(_mm_loadu_si128(in + j), byte_swap);
    Compress(abef, cdgh, w);
  }
  StoreState(abef, cdgh, state);
}

void ShaExtensionsCompressWords(const std::uint32_t in[8], const std::uint32_t words[16],
                                std::uint32_t out[8]) {
  // Both inputs are read into registers before |out| is written.
  __m128i abef;
  __m128i cdgh;
  LoadState(in, abef, cdgh);
  const __m128i* message = reinterpret_cast<const __m128i*>(words);
  __m128i w[4];
  for (int j = 0; j < 4; ++j) w[j] = _mm_loadu_si128(message + j);
  Compress(abef, cdgh, w);
  StoreState(abef, cdgh, out);
}

// HashAsMessage returns the first half of the next message block, words H0..H3
// and H4..H7, from a digest held as |abef|, |cdgh|.
BREVIMO_SHA256_INLINE void HashAsMessage(__m128i abef, __m128i cdgh, __m128i& low, __m128i& high) {
  low = _mm_shuffle_epi32(_mm_unpackhi_epi64(cdgh, abef), 0x1B);   // D C B A -> A B C D
  high = _mm_shuffle_epi32(_mm_unpacklo_epi64(cdgh, abef), 0x1B);  // H G F E -> E F G H
}

template <std::size_t... Q>
BREVIMO_SHA256_INLINE void RoundsAfterTheFirstFour(__m128i& abef, __m128i& cdgh, __m128i (&w)[4],
                                                   std::index_sequence<Q...>) {
  (FourRounds<Q + 1, true>(abef, cdgh, w), ...);
}

// CompressDigest compresses, from the state |abef|, |cdgh|, the block made of
// the digest |digest_abef|, |digest_cdgh| and the padding in |w|[2..3]. The
// first four rounds take W + K straight from the digest's layout (A, B in
// lanes 3, 2 of ABEF; C, D in lanes 3, 2 of CDGH), one shuffle and one
// addition after the block before ends; the message words for the schedule
// are rearranged beside them.
BREVIMO_SHA256_INLINE void CompressDigest(__m128i& abef, __m128i& cdgh, __m128i digest_abef,
                                          __m128i digest_cdgh, __m128i (&w)[4]) {
  const __m128i message_ab =
      _mm_add_epi32(_mm_shuffle_epi32(digest_abef, 0x0B),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[0])));
  const __m128i message_cd =
      _mm_add_epi32(_mm_shuffle_epi32(digest_cdgh, 0x0B),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[2])));
  HashAsMessage(digest_abef, digest_cdgh, w[0], w[1]);
  const __m128i abef_in = abef;
  const __m128i cdgh_in = cdgh;
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message_ab);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, message_cd);
  RoundsAfterTheFirstFour(abef, cdgh, w, std::make_index_sequence<15>{});
  abef = _mm_add_epi32(abef, abef_in);
  cdgh = _mm_add_epi32(cdgh, cdgh_in);
}

// The PBKDF2 loop entirely in registers: the two pad states, U and T stay in
// the rounds' own layout from the first iteration to the last, and the
// padding of both blocks (a 32-byte message after a 64-byte pad: 0x80, zeros,
// 768 bits) is set up once. T is XORed in that layout too, since XOR works
// word by word whatever the order.
void ShaExtensionsPbkdf2Iterations(const HmacSha256Key& key, std::uint32_t u[8], std::uint32_t t[8],
                                   std::uint64_t count) {
  __m128i inner_abef, inner_cdgh, outer_abef, outer_cdgh, u_abef, u_cdgh, t_abef, t_cdgh;
  LoadState(key.inner, inner_abef, inner_cdgh);
  LoadState(key.outer, outer_abef, outer_cdgh);
  LoadState(u, u_abef, u_cdgh);
  LoadState(t, t_abef, t_cdgh);
  const __m128i padding_low = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u));
  const __m128i padding_high = _mm_set_epi32((64 + 32) * 8, 0, 0, 0);
  for (std::uint64_t i = 0; i < count; ++i) {
    __m128i w[4] = {_mm_setzero_si128(), _mm_setzero_si128(), padding_low, padding_high};
    __m128i abef = inner_abef;
    __m128i cdgh = inner_cdgh;
    CompressDigest(abef, cdgh, u_abef, u_cdgh, w);  // the inner hash of U

    w[2] = padding_low;
    w[3] = padding_high;
    const __m128i inner_hash_abef = abef;
    const __m128i inner_hash_cdgh = cdgh;
    u_abef = outer_abef;
    u_cdgh = outer_cdgh;
    CompressDigest(u_abef, u_cdgh, inner_hash_abef, inner_hash_cdgh, w);  // the next U

    t_abef = _mm_xor_si128(t_abef, u_abef);
    t_cdgh = _mm_xor_si128(t_cdgh, u_cdgh);
  }
  StoreState(u_abef, u_cdgh, u);
  StoreState(t_abef, t_cdgh, t);
}

const Sha256Kernel kShaExtensionsKernel = {ShaExtensionsCompressBlocks, ShaExtensionsCompressWords,
                                           ShaExtensionsPbkdf2Iterations};

}  // namespace

const Sha256Kernel* Sha256ShaExtensionsKernel() { return &kShaExtensionsKernel; }

#else  // !BREVIMO_SHA256_SHANI

// Not an x86 build, or one without the SHA-extension flags.
const Sha256Kernel* Sha256ShaExtensionsKernel() { return nullptr; }

#endif  // BREVIMO_SHA256_SHANI

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
