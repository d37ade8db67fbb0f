// SHA-256 compression on the x86 SHA extensions (SHA-NI, with SSSE3 and
// SSE4.1), and the CPUID check that says whether this CPU has them.
//
// This is the only source file compiled for a CPU feature (-msha -msse4.1 on
// GCC and Clang). Nothing here may run before the CPUID check has passed, and
// the file defines no inline function with external linkage, so no copy built
// for those features can be picked by the linker for the rest of the program.
// On other targets, or without those flags, it reduces to a stub that reports
// the path unavailable.
#include "engines/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__SHA__) && defined(__SSE4_1__)
#define BREVIMO_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#define BREVIMO_SHA256_X86 1
#include <immintrin.h>
#include <intrin.h>
#endif

#if defined(BREVIMO_SHA256_X86)
#include <utility>
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_X86)

namespace {

// CPUID feature bits (Intel SDM, volume 2, CPUID).
constexpr unsigned kLeaf1EcxSsse3 = 1u << 9;
constexpr unsigned kLeaf1EcxSse41 = 1u << 19;
constexpr unsigned kLeaf7EbxSha = 1u << 29;

bool CpuSupportsShaExtensions() {
  unsigned leaf1_ecx = 0;
  unsigned leaf7_ebx = 0;
#if defined(_MSC_VER) && !defined(__clang__)
  int info[4] = {0, 0, 0, 0};
  __cpuidex(info, 0, 0);
  if (info[0] < 7) return false;  // leaf 7 (structured features) absent
  __cpuidex(info, 1, 0);
  leaf1_ecx = static_cast<unsigned>(info[2]);
  __cpuidex(info, 7, 0);
  leaf7_ebx = static_cast<unsigned>(info[1]);
#else
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  leaf1_ecx = ecx;
  // __get_cpuid_count fails when the CPU's highest leaf is below 7.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  leaf7_ebx = ebx;
#endif
  // SHA256RNDS2 and friends need the SHA bit; the byte swap of the message
  // is PSHUFB (SSSE3); the state shuffles use PBLENDW (SSE4.1).
  return (leaf1_ecx & kLeaf1EcxSsse3) != 0 && (leaf1_ecx & kLeaf1EcxSse41) != 0 &&
         (leaf7_ebx & kLeaf7EbxSha) != 0;
}

// The rounds keep the state in two registers, one with the words A, B, E, F
// and one with C, D, G, H (lane 3 first).
inline void LoadState(const std::uint32_t state[8], __m128i& abef, __m128i& cdgh) {
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  abef = _mm_alignr_epi8(cdab, efgh, 8);
  cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

inline void StoreState(__m128i abef, __m128i cdgh, std::uint32_t state[8]) {
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  const __m128i dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  const __m128i hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

// FourRounds runs rounds 4Q to 4Q+3 and advances the message schedule held
// in w[0..3] (each register four consecutive schedule words).
template <std::size_t Q>
inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i (&w)[4]) {
  __m128i msg =
      _mm_add_epi32(w[Q % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[4 * Q])));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
  if constexpr (Q >= 3 && Q <= 14) {
    // W[t] for the next register: its sigma0 part came from SHA256MSG1; add
    // W[t-7] and let SHA256MSG2 add sigma1(W[t-2]).
    const __m128i w_minus_7 = _mm_alignr_epi8(w[Q % 4], w[(Q + 3) % 4], 4);
    w[(Q + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(Q + 1) % 4], w_minus_7), w[Q % 4]);
  }
  msg = _mm_shuffle_epi32(msg, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
  if constexpr (Q >= 1 && Q <= 12) {
    w[(Q + 3) % 4] = _mm_sha256msg1_epu32(w[(Q + 3) % 4], w[Q % 4]);
  }
}

template <std::size_t... Q>
inline void SixtyFourRounds(__m128i& abef, __m128i& cdgh, __m128i (&w)[4],
                            std::index_sequence<Q...>) {
  (FourRounds<Q>(abef, cdgh, w), ...);
}

// CompressOne compresses one block: 64 message bytes (kBigEndianBytes) or
// 16 host words.
template <bool kBigEndianBytes>
inline void CompressOne(__m128i& abef, __m128i& cdgh, const void* block) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const __m128i* in = static_cast<const __m128i*>(block);
  __m128i w[4];
  for (int i = 0; i < 4; ++i) {
    w[i] = _mm_loadu_si128(in + i);
    if constexpr (kBigEndianBytes) w[i] = _mm_shuffle_epi8(w[i], byte_swap);
  }
  const __m128i abef_in = abef;
  const __m128i cdgh_in = cdgh;
  SixtyFourRounds(abef, cdgh, w, std::make_index_sequence<16>{});
  abef = _mm_add_epi32(abef, abef_in);
  cdgh = _mm_add_epi32(cdgh, cdgh_in);
}

void ShaExtensionsCompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks,
                                 std::size_t count) {
  if (count == 0) return;
  __m128i abef;
  __m128i cdgh;
  LoadState(state, abef, cdgh);
  for (std::size_t i = 0; i < count; ++i) {
    CompressOne<true>(abef, cdgh, blocks + 64 * i);
  }
  StoreState(abef, cdgh, state);
}

void ShaExtensionsCompressWords(const std::uint32_t in[8], const std::uint32_t words[16],
                                std::uint32_t out[8]) {
  // Both inputs are read into registers before |out| is written.
  __m128i abef;
  __m128i cdgh;
  LoadState(in, abef, cdgh);
  CompressOne<false>(abef, cdgh, words);
  StoreState(abef, cdgh, out);
}

const Sha256Kernel kShaExtensionsKernel = {ShaExtensionsCompressBlocks, ShaExtensionsCompressWords};

}  // namespace

const Sha256Kernel* Sha256X86Kernel() {
  return CpuSupportsShaExtensions() ? &kShaExtensionsKernel : nullptr;
}

#else  // !BREVIMO_SHA256_X86

// Not an x86 build, or one without the SHA-extension flags.
const Sha256Kernel* Sha256X86Kernel() { return nullptr; }

#endif  // BREVIMO_SHA256_X86

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
