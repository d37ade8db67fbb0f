// The multi-buffer SHA-256 kernel on AVX-512: sixteen messages in the 32-bit
// lanes of the 512-bit registers (sha256_x86_lanes_kernel.inc), with the
// vector rotate VPRORD and the three-input logic VPTERNLOGD, so that each
// BigSigma and SmallSigma function is four instructions and Ch and Maj one
// each.
//
// Compiled for AVX-512F, AVX-512VL and AVX-512BW on top of AVX2, BMI1 and
// BMI2 (the x86-avx512 path's features; GCC and Clang flags, /arch:AVX512 on
// MSVC):
// nothing here may run before the dispatch has seen them in CPUID and the
// operating system's AVX-512 support (common/cpu_features.cpp). On other targets,
// or without the flags, it reduces to a stub that reports the kernel absent
// from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__AVX2__) && defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512BW__)
#define BREVIMO_SHA256_X86_AVX512_MULTIBUFFER 1
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86)) && \
    defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512BW__)
#define BREVIMO_SHA256_X86_AVX512_MULTIBUFFER 1
#endif

#if defined(BREVIMO_SHA256_X86_AVX512_MULTIBUFFER)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's 512-bit intrinsics start their results from a self-initialised
// "undefined" vector, which -Wmaybe-uninitialized takes for a read of an
// uninitialised one (GCC bug 105593). The warning points into the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#include "engines/sha256/x86/sha256_x86_lanes_kernel.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_X86_AVX512_MULTIBUFFER)

namespace {

// Truth tables of VPTERNLOGD, bit (x << 2 | y << 1 | z) of the immediate
// being the result for those input bits.
constexpr int kXor3 = 0x96;         // x ^ y ^ z
constexpr int kXChooseYZ = 0xCA;    // x ? y : z, FIPS 180-4 Ch
constexpr int kMajorityXYZ = 0xE8;  // FIPS 180-4 Maj

struct Avx512Lanes {
  using V = __m512i;
  using Mask = __mmask16;
  static constexpr std::size_t kLanes = 16;
  // W[t] computed 14 rounds before round t uses it: 16 x 64 KiB took 3 to
  // 4% less time than with it computed in round t itself, on an AMD EPYC of
  // family 26, whose rotates run on two of its four vector pipes.
  static constexpr std::size_t kScheduleAhead = 14;

  static BREVIMO_SHA256_INLINE V Add(V x, V y) { return _mm512_add_epi32(x, y); }
  static BREVIMO_SHA256_INLINE V Keep(V x) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+v"(x));
#endif
    return x;
  }
  static BREVIMO_SHA256_INLINE V Sub(V x, V y) { return _mm512_sub_epi32(x, y); }
  static BREVIMO_SHA256_INLINE V AddConstant(V x, const std::uint32_t* constant) {
    return _mm512_add_epi32(x, _mm512_set1_epi32(static_cast<int>(*constant)));
  }
  static BREVIMO_SHA256_INLINE V Xor(V x, V y) { return _mm512_xor_si512(x, y); }
  static BREVIMO_SHA256_INLINE V Set1(std::uint32_t x) {
    return _mm512_set1_epi32(static_cast<int>(x));
  }
  static BREVIMO_SHA256_INLINE V Load(const std::uint32_t* words) {
    return _mm512_loadu_si512(words);
  }
  static BREVIMO_SHA256_INLINE void Store(std::uint32_t* words, V x) {
    _mm512_storeu_si512(words, x);
  }
  static BREVIMO_SHA256_INLINE void StoreMasked(std::uint32_t* words, V x, Mask mask) {
    _mm512_mask_storeu_epi32(words, mask, x);
  }
  static BREVIMO_SHA256_INLINE Mask MaskOf(const std::uint8_t* const blocks[]) {
    unsigned mask = 0;
    for (std::size_t i = 0; i < kLanes; ++i) mask |= (blocks[i] != nullptr ? 1u : 0u) << i;
    return static_cast<Mask>(mask);
  }

  // FIPS 180-4, 4.1.2.
  static BREVIMO_SHA256_INLINE V BigSigma0(V x) {
    return _mm512_ternarylogic_epi32(_mm512_ror_epi32(x, 2), _mm512_ror_epi32(x, 13),
                                     _mm512_ror_epi32(x, 22), kXor3);
  }
  static BREVIMO_SHA256_INLINE V BigSigma1(V x) {
    return _mm512_ternarylogic_epi32(_mm512_ror_epi32(x, 6), _mm512_ror_epi32(x, 11),
                                     _mm512_ror_epi32(x, 25), kXor3);
  }
  static BREVIMO_SHA256_INLINE V SmallSigma0(V x) {
    return _mm512_ternarylogic_epi32(_mm512_ror_epi32(x, 7), _mm512_ror_epi32(x, 18),
                                     _mm512_srli_epi32(x, 3), kXor3);
  }
  static BREVIMO_SHA256_INLINE V SmallSigma1(V x) {
    return _mm512_ternarylogic_epi32(_mm512_ror_epi32(x, 17), _mm512_ror_epi32(x, 19),
                                     _mm512_srli_epi32(x, 10), kXor3);
  }
  static BREVIMO_SHA256_INLINE V Ch(V e, V f, V g) {
    return _mm512_ternarylogic_epi32(e, f, g, kXChooseYZ);
  }
  static BREVIMO_SHA256_INLINE V Maj(V a, V b, V c, V& /*bc*/) {
    return _mm512_ternarylogic_epi32(a, b, c, kMajorityXYZ);
  }

  // ByteSwap reverses the bytes of every 32-bit word (AVX-512BW).
  static BREVIMO_SHA256_INLINE V ByteSwap(V x) {
    const V order = _mm512_set_epi64(
        0x0c0d0e0f08090a0bLL, 0x0405060700010203LL, 0x0c0d0e0f08090a0bLL, 0x0405060700010203LL,
        0x0c0d0e0f08090a0bLL, 0x0405060700010203LL, 0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    return _mm512_shuffle_epi8(x, order);
  }

  // LoadMessages reads one block of each lane (64 bytes at lanes[i] +
  // offset) and transposes the 16 x 16 words: w[t] holds word t of every
  // lane. Four steps: 32-bit and 64-bit interleaves within 128-bit chunks,
  // then two rounds of 128-bit chunk shuffles.
  static BREVIMO_SHA256_INLINE void LoadMessages(const std::uint8_t* const (&lanes)[kLanes],
                                                 std::size_t offset, V (&w)[16]) {
    V rows[16];
    Unrolled<16>([&](auto i) BREVIMO_SHA256_LAMBDA_INLINE {
      rows[i] = ByteSwap(_mm512_loadu_si512(lanes[i] + offset));
    });
    // pairs[2k], pairs[2k + 1]: words 4c, 4c + 1 and 4c + 2, 4c + 3 of lanes
    // 2k and 2k + 1, interleaved, in chunk c.
    V pairs[16];
    Unrolled<8>([&](auto k) BREVIMO_SHA256_LAMBDA_INLINE {
      pairs[2 * k] = _mm512_unpacklo_epi32(rows[2 * k], rows[2 * k + 1]);
      pairs[2 * k + 1] = _mm512_unpackhi_epi32(rows[2 * k], rows[2 * k + 1]);
    });
    // quads[g][m]: word 4c + m of lanes 4g to 4g + 3 in chunk c.
    V quads[4][4];
    Unrolled<4>([&](auto g) BREVIMO_SHA256_LAMBDA_INLINE {
      quads[g][0] = _mm512_unpacklo_epi64(pairs[4 * g], pairs[4 * g + 2]);
      quads[g][1] = _mm512_unpackhi_epi64(pairs[4 * g], pairs[4 * g + 2]);
      quads[g][2] = _mm512_unpacklo_epi64(pairs[4 * g + 1], pairs[4 * g + 3]);
      quads[g][3] = _mm512_unpackhi_epi64(pairs[4 * g + 1], pairs[4 * g + 3]);
    });
    // Chunk c of quads[0..3][m] holds word 4c + m of four lanes each: a
    // 4 x 4 transpose of the chunks puts all sixteen lanes of it in one
    // vector.
    Unrolled<4>([&](auto m) BREVIMO_SHA256_LAMBDA_INLINE {
      const V low01 = _mm512_shuffle_i32x4(quads[0][m], quads[1][m], 0x44);
      const V high01 = _mm512_shuffle_i32x4(quads[0][m], quads[1][m], 0xEE);
      const V low23 = _mm512_shuffle_i32x4(quads[2][m], quads[3][m], 0x44);
      const V high23 = _mm512_shuffle_i32x4(quads[2][m], quads[3][m], 0xEE);
      w[m] = _mm512_shuffle_i32x4(low01, low23, 0x88);
      w[4 + m] = _mm512_shuffle_i32x4(low01, low23, 0xDD);
      w[8 + m] = _mm512_shuffle_i32x4(high01, high23, 0x88);
      w[12 + m] = _mm512_shuffle_i32x4(high01, high23, 0xDD);
    });
  }
};

void Avx512CompressLanes(Sha256LaneWords& states, const std::uint8_t* const blocks[],
                         std::size_t count) {
  CompressLanes<Avx512Lanes>(states, blocks, count);
}

void Avx512Pbkdf2IterationsLanes(const HmacSha256Key& key, Sha256LaneWords& u, Sha256LaneWords& t,
                                 std::size_t used, std::uint64_t count) {
  Pbkdf2IterationsLanes<Avx512Lanes>(key, u, t, used, count);
}

const Sha256MultiKernel kAvx512MultiKernel = {Avx512Lanes::kLanes, Avx512CompressLanes,
                                              Avx512Pbkdf2IterationsLanes};

}  // namespace

const Sha256MultiKernel* Sha256X86Avx512MultiKernel() { return &kAvx512MultiKernel; }

#else  // !BREVIMO_SHA256_X86_AVX512_MULTIBUFFER

// Not an x86 build, or one without the AVX-512 flags.
const Sha256MultiKernel* Sha256X86Avx512MultiKernel() { return nullptr; }

#endif  // BREVIMO_SHA256_X86_AVX512_MULTIBUFFER

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
