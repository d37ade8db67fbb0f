// The multi-buffer SHA-256 kernel on AVX2: eight messages in the 32-bit
// lanes of the 256-bit registers (sha256_x86_lanes_kernel.inc). AVX2 has no
// vector rotate, so each rotation is two shifts and an OR.
//
// Compiled for AVX2, BMI1 and BMI2 (the x86-simd path's features; GCC and
// Clang flags, /arch:AVX2 on MSVC): nothing here may run before the dispatch
// has seen them in CPUID and the operating system's YMM support
// (common/cpu_features.cpp). On other targets, or without the flags, it reduces to
// a stub that reports the kernel absent from this build.
#include "brevimo/crypto.h"
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__AVX2__)
#define BREVIMO_SHA256_X86_SIMD_MULTIBUFFER 1
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86)) && \
    defined(__AVX2__)
#define BREVIMO_SHA256_X86_SIMD_MULTIBUFFER 1
#endif

#if defined(BREVIMO_SHA256_X86_SIMD_MULTIBUFFER)
#include "engines/sha256/x86/sha256_x86_lanes_kernel.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_X86_SIMD_MULTIBUFFER)

namespace {

struct Avx2Lanes {
  using V = __m256i;
  using Mask = __m256i;  // all ones in the lanes to store
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kScheduleAhead = 0;  // in the round that uses it

  static BREVIMO_SHA256_INLINE V Add(V x, V y) { return _mm256_add_epi32(x, y); }
  static BREVIMO_SHA256_INLINE V Keep(V x) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+x"(x));
#endif
    return x;
  }
  static BREVIMO_SHA256_INLINE V Sub(V x, V y) { return _mm256_sub_epi32(x, y); }
  static BREVIMO_SHA256_INLINE V AddConstant(V x, const std::uint32_t* constant) {
    return _mm256_add_epi32(x, _mm256_set1_epi32(static_cast<int>(*constant)));
  }
  static BREVIMO_SHA256_INLINE V Xor(V x, V y) { return _mm256_xor_si256(x, y); }
  static BREVIMO_SHA256_INLINE V Set1(std::uint32_t x) {
    return _mm256_set1_epi32(static_cast<int>(x));
  }
  static BREVIMO_SHA256_INLINE V Load(const std::uint32_t* words) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
  }
  static BREVIMO_SHA256_INLINE void Store(std::uint32_t* words, V x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), x);
  }
  static BREVIMO_SHA256_INLINE void StoreMasked(std::uint32_t* words, V x, Mask mask) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(words), mask, x);
  }
  static BREVIMO_SHA256_INLINE Mask MaskOf(const std::uint8_t* const blocks[]) {
    const auto busy = [&](std::size_t i) { return blocks[i] != nullptr ? -1 : 0; };
    return _mm256_setr_epi32(busy(0), busy(1), busy(2), busy(3), busy(4), busy(5), busy(6),
                             busy(7));
  }

  template <int N>
  static BREVIMO_SHA256_INLINE V Rotr(V x) {
    return _mm256_or_si256(_mm256_srli_epi32(x, N), _mm256_slli_epi32(x, 32 - N));
  }

  // FIPS 180-4, 4.1.2.
  static BREVIMO_SHA256_INLINE V BigSigma0(V x) {
    return Xor(Xor(Rotr<2>(x), Rotr<13>(x)), Rotr<22>(x));
  }
  static BREVIMO_SHA256_INLINE V BigSigma1(V x) {
    return Xor(Xor(Rotr<6>(x), Rotr<11>(x)), Rotr<25>(x));
  }
  static BREVIMO_SHA256_INLINE V SmallSigma0(V x) {
    return Xor(Xor(Rotr<7>(x), Rotr<18>(x)), _mm256_srli_epi32(x, 3));
  }
  static BREVIMO_SHA256_INLINE V SmallSigma1(V x) {
    return Xor(Xor(Rotr<17>(x), Rotr<19>(x)), _mm256_srli_epi32(x, 10));
  }
  // Ch(e, f, g) = ((f XOR g) AND e) XOR g: three operations.
  static BREVIMO_SHA256_INLINE V Ch(V e, V f, V g) {
    return Xor(_mm256_and_si256(Xor(f, g), e), g);
  }
  // Maj(a, b, c) = b XOR ((a XOR b) AND (b XOR c)), where b XOR c is the
  // a XOR b of the round before: three operations.
  static BREVIMO_SHA256_INLINE V Maj(V a, V b, V /*c*/, V& bc) {
    const V ab = Xor(a, b);
    const V maj = Xor(b, _mm256_and_si256(ab, bc));
    bc = ab;
    return maj;
  }

  // Transpose8 turns eight rows of eight words (one row per lane) into
  // eight columns (one word of every lane): 32-bit and 64-bit interleaves
  // within the 128-bit halves, then the halves exchanged.
  static BREVIMO_SHA256_INLINE void Transpose8(const V (&rows)[8], V* columns) {
    V pairs[8];
    Unrolled<4>([&](auto k) BREVIMO_SHA256_LAMBDA_INLINE {
      pairs[2 * k] = _mm256_unpacklo_epi32(rows[2 * k], rows[2 * k + 1]);
      pairs[2 * k + 1] = _mm256_unpackhi_epi32(rows[2 * k], rows[2 * k + 1]);
    });
    // quads[g][m]: word 4h + m of lanes 4g to 4g + 3 in half h.
    V quads[2][4];
    Unrolled<2>([&](auto g) BREVIMO_SHA256_LAMBDA_INLINE {
      quads[g][0] = _mm256_unpacklo_epi64(pairs[4 * g], pairs[4 * g + 2]);
      quads[g][1] = _mm256_unpackhi_epi64(pairs[4 * g], pairs[4 * g + 2]);
      quads[g][2] = _mm256_unpacklo_epi64(pairs[4 * g + 1], pairs[4 * g + 3]);
      quads[g][3] = _mm256_unpackhi_epi64(pairs[4 * g + 1], pairs[4 * g + 3]);
    });
    Unrolled<4>([&](auto m) BREVIMO_SHA256_LAMBDA_INLINE {
      columns[m] = _mm256_permute2x128_si256(quads[0][m], quads[1][m], 0x20);
      columns[4 + m] = _mm256_permute2x128_si256(quads[0][m], quads[1][m], 0x31);
    });
  }

  // LoadMessages reads one block of each lane (64 bytes at lanes[i] +
  // offset): w[t] holds word t of every lane.
  static BREVIMO_SHA256_INLINE void LoadMessages(const std::uint8_t* const (&lanes)[kLanes],
                                                 std::size_t offset, V (&w)[16]) {
    const V byte_swap = _mm256_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL,
                                          0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    V low[8];
    V high[8];
    Unrolled<8>([&](auto i) BREVIMO_SHA256_LAMBDA_INLINE {
      const auto* block = reinterpret_cast<const __m256i*>(lanes[i] + offset);
      low[i] = _mm256_shuffle_epi8(_mm256_loadu_si256(block), byte_swap);
      high[i] = _mm256_shuffle_epi8(_mm256_loadu_si256(block + 1), byte_swap);
    });
    Transpose8(low, w);
    Transpose8(high, w + 8);
  }
};

void Avx2CompressLanes(Sha256LaneWords& states, const std::uint8_t* const blocks[],
                       std::size_t count) {
  CompressLanes<Avx2Lanes>(states, blocks, count);
}

// An iteration in the eight lanes takes as long as three or so on the
// path's scalar kernel (sha256_x86_simd.cpp), whose rounds use the integer
// units, with fewer operations and none of the spills of sixteen YMM
// registers: up to three blocks go there, one after the other.
constexpr std::size_t kMostBlocksOneAfterTheOther = 3;

void Avx2Pbkdf2IterationsLanes(const HmacSha256Key& key, Sha256LaneWords& u, Sha256LaneWords& t,
                               std::size_t used, std::uint64_t count) {
  const Sha256Kernel* scalar = Sha256X86SimdKernel();
  if (used > kMostBlocksOneAfterTheOther || scalar == nullptr) {
    return Pbkdf2IterationsLanes<Avx2Lanes>(key, u, t, used, count);
  }
  for (std::size_t lane = 0; lane < used; ++lane) {
    std::uint32_t lane_u[8];
    std::uint32_t lane_t[8];
    for (std::size_t j = 0; j < 8; ++j) {
      lane_u[j] = u.word[j][lane];
      lane_t[j] = t.word[j][lane];
    }
    scalar->pbkdf2_iterations(key, lane_u, lane_t, count);
    for (std::size_t j = 0; j < 8; ++j) {
      u.word[j][lane] = lane_u[j];
      t.word[j][lane] = lane_t[j];
    }
    secure_wipe(lane_u, sizeof(lane_u));
    secure_wipe(lane_t, sizeof(lane_t));
  }
}

const Sha256MultiKernel kAvx2MultiKernel = {Avx2Lanes::kLanes, Avx2CompressLanes,
                                            Avx2Pbkdf2IterationsLanes};

}  // namespace

const Sha256MultiKernel* Sha256X86SimdMultiKernel() { return &kAvx2MultiKernel; }

#else  // !BREVIMO_SHA256_X86_SIMD_MULTIBUFFER

// Not an x86 build, or one without the AVX2 flags.
const Sha256MultiKernel* Sha256X86SimdMultiKernel() { return nullptr; }

#endif  // BREVIMO_SHA256_X86_SIMD_MULTIBUFFER

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
