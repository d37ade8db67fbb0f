// SHA-256 compression for x86 CPUs without the SHA extensions: the message
// schedule of two blocks at once in AVX2 vectors, beside scalar rounds that
// use the BMI rotates (RORX) and ANDN.
//
// Compiled for those features (-mavx2 -mbmi -mbmi2 on GCC and Clang,
// /arch:AVX2 on MSVC): nothing here may run before the dispatch has seen
// them in CPUID and the operating system's YMM support (cpu_features.cpp),
// and the file defines no inline function with external linkage, so no copy
// built for those features can be picked by the linker for the rest of the
// program. On other targets, or without the flags, it reduces to a stub that
// reports the path absent from this build.
//
// How it works: the rounds are a chain of dependent scalar operations that
// no vector unit can shorten, but the message schedule (words 16 to 63 and
// their small sigma functions) does not depend on them. The vector units
// compute it sixteen rounds ahead while the scalar units run the rounds, and
// each vector operation serves two blocks.
#include "brevimo/crypto.h"
#include "engines/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__AVX2__) && defined(__BMI__) && defined(__BMI2__)
#define BREVIMO_SHA256_X86_SIMD 1
#include <immintrin.h>
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86)) && \
    defined(__AVX2__)
#define BREVIMO_SHA256_X86_SIMD 1
#include <immintrin.h>
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_X86_SIMD)

namespace {

// ---------------------------------------------------------------------------
// Scalar rounds

template <int N>
BREVIMO_SHA256_INLINE std::uint32_t Rotr(std::uint32_t x) {
  return (x >> N) | (x << (32 - N));  // one RORX
}

// Round runs one round of FIPS 180-4, 6.2.2, step 3, on the words a..h,
// where |wk| is K[t] + W[t]. Instead of shifting the eight words, the caller
// renames them: only d (becoming e) and h (becoming a) are written.
//
// Maj(a, b, c) is computed as b XOR ((a XOR b) AND (b XOR c)); b XOR c is
// the a XOR b of the round before, kept in |bc|, so Maj costs three
// operations. Ch(e, f, g) = (e AND f) + (NOT e AND g): the two terms never
// share a bit, so they are added straight into T1.
BREVIMO_SHA256_INLINE void Round(std::uint32_t a, std::uint32_t b, std::uint32_t& bc,
                                 std::uint32_t& d, std::uint32_t e, std::uint32_t f,
                                 std::uint32_t g, std::uint32_t& h, std::uint32_t wk) {
  const std::uint32_t sigma1 = Rotr<6>(e) ^ Rotr<11>(e) ^ Rotr<25>(e);
  const std::uint32_t t1 = h + wk + (e & f) + (~e & g) + sigma1;
  const std::uint32_t sigma0 = Rotr<2>(a) ^ Rotr<13>(a) ^ Rotr<22>(a);
  const std::uint32_t ab = a ^ b;
  const std::uint32_t majority = b ^ (ab & bc);
  bc = ab;
  d += t1;
  h = t1 + (sigma0 + majority);
}

// State is the hash state H0..H7 as the working variables a..h.
struct State {
  std::uint32_t a, b, c, d, e, f, g, h;
};

// FourRounds runs four rounds from |wk| (four consecutive K + W). After
// four rounds the words have moved by four places: the caller swaps the
// halves a..d and e..h for the next call.
BREVIMO_SHA256_INLINE void FourRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                                      std::uint32_t& d, std::uint32_t& e, std::uint32_t& f,
                                      std::uint32_t& g, std::uint32_t& h, std::uint32_t& bc,
                                      const std::uint32_t* wk) {
  Round(a, b, bc, d, e, f, g, h, wk[0]);
  Round(h, a, bc, c, d, e, f, g, wk[1]);
  Round(g, h, bc, b, c, d, e, f, wk[2]);
  Round(f, g, bc, a, b, c, d, e, wk[3]);
}

// ---------------------------------------------------------------------------
// Message schedule, two blocks at once: the low 128-bit lane of each vector
// belongs to the first block, the high lane to the second. Every vector
// holds four consecutive schedule words W[t..t+3] of each block.

template <int N>
BREVIMO_SHA256_INLINE __m256i RotrLanes(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi32(x, N), _mm256_slli_epi32(x, 32 - N));
}

// The lower-case sigma functions of FIPS 180-4, 4.1.2, on every word.
BREVIMO_SHA256_INLINE __m256i SmallSigma0(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(RotrLanes<7>(x), RotrLanes<18>(x)),
                          _mm256_srli_epi32(x, 3));
}

// SmallSigma1OfPair returns sigma1 of words 2p and 2p+1 of each lane of |x|
// in words 0 and 2 of the lane. Each word is first copied into both halves
// of a 64-bit element, where a 64-bit shift right is a 32-bit rotation of the
// low half: fourteen vector operations per schedule step for both sigma1
// parts instead of twenty when rotating in 32-bit lanes and throwing half of
// the results away. (Intel CPUs before the SHA extensions run vector and
// scalar operations on shared ports, so every one saved there counts.)
template <int kPair>
BREVIMO_SHA256_INLINE __m256i SmallSigma1OfPair(__m256i x) {
  constexpr int kSpread = kPair == 0 ? 0x50 : 0xFA;  // words 0,0,1,1 or 2,2,3,3
  const __m256i doubled = _mm256_shuffle_epi32(x, kSpread);
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_srli_epi64(doubled, 17), _mm256_srli_epi64(doubled, 19)),
      _mm256_srli_epi32(doubled, 10));
}

// NextWords returns W[t..t+3] from the sixteen words before it, oldest
// first: W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16].
BREVIMO_SHA256_INLINE __m256i NextWords(__m256i w0, __m256i w1, __m256i w2, __m256i w3) {
  // Byte shuffles that move words 0 and 2 of each lane to words 0 and 1, or
  // to words 2 and 3, and zero the other two (a set top bit gives zero).
  const __m256i to_low = _mm256_set_epi64x(-1, 0x0b0a090803020100LL, -1, 0x0b0a090803020100LL);
  const __m256i to_high = _mm256_set_epi64x(0x0b0a090803020100LL, -1, 0x0b0a090803020100LL, -1);
  const __m256i w_minus_15 = _mm256_alignr_epi8(w1, w0, 4);
  const __m256i w_minus_7 = _mm256_alignr_epi8(w3, w2, 4);
  __m256i next = _mm256_add_epi32(_mm256_add_epi32(w0, SmallSigma0(w_minus_15)), w_minus_7);
  // W[t-2] and W[t-1] (words 2 and 3 of w3) give W[t] and W[t+1]; those two
  // then give W[t+2] and W[t+3].
  next = _mm256_add_epi32(next, _mm256_shuffle_epi8(SmallSigma1OfPair<1>(w3), to_low));
  return _mm256_add_epi32(next, _mm256_shuffle_epi8(SmallSigma1OfPair<0>(next), to_high));
}

// Constants4 returns K[4i..4i+3] in both lanes.
BREVIMO_SHA256_INLINE __m256i Constants4(std::size_t i) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(&K[4 * i])));
}

// ScheduleStore writes K + W for the four words of both blocks.
BREVIMO_SHA256_INLINE void ScheduleStore(std::uint32_t* wk, std::size_t i, __m256i w) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(wk + 8 * i), _mm256_add_epi32(w, Constants4(i)));
}

// LoadWords returns message words 4i..4i+3 of |first| (low lane) and
// |second| (high lane), from big-endian bytes or host words.
template <bool kBigEndianBytes>
BREVIMO_SHA256_INLINE __m256i LoadWords(const void* first, const void* second, int i) {
  const __m128i low = _mm_loadu_si128(static_cast<const __m128i*>(first) + i);
  const __m128i high = _mm_loadu_si128(static_cast<const __m128i*>(second) + i);
  const __m256i words = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  if constexpr (!kBigEndianBytes) return words;
  const __m256i byte_swap = _mm256_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL,
                                              0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  return _mm256_shuffle_epi8(words, byte_swap);
}

// ---------------------------------------------------------------------------
// Blocks

// CompressPair compresses |first| and then |second| (which may be |first|
// again, when only one block is left: then set |both| false). The schedule of
// both blocks is computed while the rounds of the first run; the rounds of
// the second then read it ready-made.
template <bool kBigEndianBytes>
BREVIMO_SHA256_INLINE void CompressPair(State& s, const void* first, const void* second,
                                        bool both) {
  // K + W of both blocks, four words of the first then four of the second.
  alignas(32) std::uint32_t wk[128];
  __m256i w0 = LoadWords<kBigEndianBytes>(first, second, 0);
  __m256i w1 = LoadWords<kBigEndianBytes>(first, second, 1);
  __m256i w2 = LoadWords<kBigEndianBytes>(first, second, 2);
  __m256i w3 = LoadWords<kBigEndianBytes>(first, second, 3);
  ScheduleStore(wk, 0, w0);
  ScheduleStore(wk, 1, w1);
  ScheduleStore(wk, 2, w2);
  ScheduleStore(wk, 3, w3);

  std::uint32_t a = s.a, b = s.b, c = s.c, d = s.d, e = s.e, f = s.f, g = s.g, h = s.h;
  std::uint32_t bc = b ^ c;
  // Rounds 0..47 of the first block, each group of four beside the schedule
  // of the words sixteen rounds on.
  for (std::size_t i = 0; i < 12; i += 4) {
    FourRounds(a, b, c, d, e, f, g, h, bc, wk + 8 * i);
    w0 = NextWords(w0, w1, w2, w3);
    ScheduleStore(wk, i + 4, w0);
    FourRounds(e, f, g, h, a, b, c, d, bc, wk + 8 * i + 8);
    w1 = NextWords(w1, w2, w3, w0);
    ScheduleStore(wk, i + 5, w1);
    FourRounds(a, b, c, d, e, f, g, h, bc, wk + 8 * i + 16);
    w2 = NextWords(w2, w3, w0, w1);
    ScheduleStore(wk, i + 6, w2);
    FourRounds(e, f, g, h, a, b, c, d, bc, wk + 8 * i + 24);
    w3 = NextWords(w3, w0, w1, w2);
    ScheduleStore(wk, i + 7, w3);
  }
  FourRounds(a, b, c, d, e, f, g, h, bc, wk + 96);
  FourRounds(e, f, g, h, a, b, c, d, bc, wk + 104);
  FourRounds(a, b, c, d, e, f, g, h, bc, wk + 112);
  FourRounds(e, f, g, h, a, b, c, d, bc, wk + 120);
  s.a += a, s.b += b, s.c += c, s.d += d, s.e += e, s.f += f, s.g += g, s.h += h;
  if (!both) return;

  a = s.a, b = s.b, c = s.c, d = s.d, e = s.e, f = s.f, g = s.g, h = s.h;
  bc = b ^ c;
  for (std::size_t i = 0; i < 16; i += 4) {
    FourRounds(a, b, c, d, e, f, g, h, bc, wk + 8 * i + 4);
    FourRounds(e, f, g, h, a, b, c, d, bc, wk + 8 * i + 12);
    FourRounds(a, b, c, d, e, f, g, h, bc, wk + 8 * i + 20);
    FourRounds(e, f, g, h, a, b, c, d, bc, wk + 8 * i + 28);
  }
  s.a += a, s.b += b, s.c += c, s.d += d, s.e += e, s.f += f, s.g += g, s.h += h;
}

State LoadState(const std::uint32_t state[8]) {
  return {state[0], state[1], state[2], state[3], state[4], state[5], state[6], state[7]};
}

void StoreState(const State& s, std::uint32_t state[8]) {
  state[0] = s.a, state[1] = s.b, state[2] = s.c, state[3] = s.d;
  state[4] = s.e, state[5] = s.f, state[6] = s.g, state[7] = s.h;
}

void SimdCompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
  State s = LoadState(state);
  for (; count >= 2; count -= 2, blocks += 128) {
    CompressPair<true>(s, blocks, blocks + 64, true);
  }
  if (count == 1) CompressPair<true>(s, blocks, blocks, false);
  StoreState(s, state);
}

void SimdCompressWords(const std::uint32_t in[8], const std::uint32_t words[16],
                       std::uint32_t out[8]) {
  // The words are read before |out| is written: it may alias them.
  State s = LoadState(in);
  CompressPair<false>(s, words, words, false);
  StoreState(s, out);
}

// Each iteration is two dependent compressions of half-padded blocks; the
// padding is laid out once and each digest written where the next reads it.
void SimdPbkdf2Iterations(const HmacSha256Key& key, std::uint32_t u[8], std::uint32_t t[8],
                          std::uint64_t count) {
  constexpr std::uint32_t kLengthBits = (64 + 32) * 8;
  alignas(16) std::uint32_t inner_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                               0x80000000, 0, 0, 0, 0, 0, 0, kLengthBits};
  alignas(16) std::uint32_t outer_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                               0x80000000, 0, 0, 0, 0, 0, 0, kLengthBits};
  for (int j = 0; j < 8; ++j) inner_block[j] = u[j];
  for (std::uint64_t i = 0; i < count; ++i) {
    State s = LoadState(key.inner);
    CompressPair<false>(s, inner_block, inner_block, false);
    StoreState(s, outer_block);  // the inner hash of U
    s = LoadState(key.outer);
    CompressPair<false>(s, outer_block, outer_block, false);
    StoreState(s, inner_block);  // the next U
    for (int j = 0; j < 8; ++j) t[j] ^= inner_block[j];
  }
  for (int j = 0; j < 8; ++j) u[j] = inner_block[j];
  secure_wipe(inner_block, sizeof(inner_block));
  secure_wipe(outer_block, sizeof(outer_block));
}

const Sha256Kernel kX86SimdKernel = {SimdCompressBlocks, SimdCompressWords, SimdPbkdf2Iterations};

}  // namespace

const Sha256Kernel* Sha256X86SimdKernel() { return &kX86SimdKernel; }

#else  // !BREVIMO_SHA256_X86_SIMD

// Not an x86 build, or one without the AVX2 and BMI flags.
const Sha256Kernel* Sha256X86SimdKernel() { return nullptr; }

#endif  // BREVIMO_SHA256_X86_SIMD

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
