// SHA-256 compression on the x86 SHA extensions (SHA-NI, with SSSE3 and
// SSE4.1).
//
// Compiled for those features (-msha -msse4.1 on GCC and Clang): nothing here
// may run before the dispatch has seen them in CPUID (common/cpu_features.cpp), and
// the file defines no inline function with external linkage, so no copy built
// for those features can be picked by the linker for the rest of the program.
// On other targets, or without those flags, it reduces to a stub that reports
// the path absent from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__SHA__) && defined(__SSE4_1__)
#define BREVIMO_SHA256_SHANI 1
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
// MSVC offers these intrinsics without any flag.
#define BREVIMO_SHA256_SHANI 1
#endif

#if defined(BREVIMO_SHA256_SHANI)
#include "engines/sha256/x86/sha256_x86_shani_rounds.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_SHANI)

namespace {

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
  const __m128i padding_high = _mm_set_epi32(static_cast<int>(kPbkdf2MessageBits), 0, 0, 0);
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
