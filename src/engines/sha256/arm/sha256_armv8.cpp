// SHA-256 compression on the SHA-2 instructions of the ARMv8 cryptographic
// extension (SHA256H, SHA256H2, SHA256SU0, SHA256SU1).
//
// Compiled for that extension (-march=armv8-a+crypto on GCC and Clang; MSVC
// offers the intrinsics without a flag): nothing here may run before the
// dispatch has seen the operating system report the instructions
// (common/cpu_features.cpp), and the file defines no inline function with external
// linkage, so no copy built for the extension can be picked by the linker
// for the rest of the program. On other targets, or without the flag, it
// reduces to a stub that reports the path absent from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__) && \
    (defined(__ARM_FEATURE_SHA2) || defined(__ARM_FEATURE_CRYPTO))
#define BREVIMO_SHA256_ARMV8 1
#elif defined(_MSC_VER) && !defined(__clang__) && defined(_M_ARM64)
#define BREVIMO_SHA256_ARMV8 1
#endif

#if defined(BREVIMO_SHA256_ARMV8)
#include "engines/sha256/arm/sha256_armv8_rounds.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_ARMV8)

namespace {

void Armv8CompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
  if (count == 0) return;
  State s = LoadState(state);
  for (std::size_t i = 0; i < count; ++i, blocks += 64) {
    // The message words are big-endian: reverse the bytes of each word.
    uint32x4_t w[4];
    for (int j = 0; j < 4; ++j) w[j] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(blocks + 16 * j)));
    Compress(s, w);
  }
  StoreState(s, state);
}

void Armv8CompressWords(const std::uint32_t in[8], const std::uint32_t words[16],
                        std::uint32_t out[8]) {
  // Both inputs are read into registers before |out| is written.
  State s = LoadState(in);
  uint32x4_t w[4];
  for (int j = 0; j < 4; ++j) w[j] = vld1q_u32(words + 4 * j);
  Compress(s, w);
  StoreState(s, out);
}

// The PBKDF2 loop in registers: the pad states, U and T stay in registers
// from the first iteration to the last, and the padding of both blocks (a
// 32-byte message after a 64-byte pad: 0x80, zeros, 768 bits) is set up once.
// The digest is already in message order, so it feeds the next block as is.
void Armv8Pbkdf2Iterations(const HmacSha256Key& key, std::uint32_t u[8], std::uint32_t t[8],
                           std::uint64_t count) {
  static constexpr std::uint32_t kPadding[8] = {0x80000000, 0, 0, 0, 0, 0, 0, kPbkdf2MessageBits};
  const State inner = LoadState(key.inner);
  const State outer = LoadState(key.outer);
  const uint32x4_t padding_low = vld1q_u32(kPadding);
  const uint32x4_t padding_high = vld1q_u32(kPadding + 4);
  State u_state = LoadState(u);
  State t_state = LoadState(t);
  for (std::uint64_t i = 0; i < count; ++i) {
    uint32x4_t w[4] = {u_state.abcd, u_state.efgh, padding_low, padding_high};
    State inner_hash = inner;
    Compress(inner_hash, w);

    uint32x4_t w2[4] = {inner_hash.abcd, inner_hash.efgh, padding_low, padding_high};
    u_state = outer;
    Compress(u_state, w2);

    t_state.abcd = veorq_u32(t_state.abcd, u_state.abcd);
    t_state.efgh = veorq_u32(t_state.efgh, u_state.efgh);
  }
  StoreState(u_state, u);
  StoreState(t_state, t);
}

const Sha256Kernel kArmv8Kernel = {Armv8CompressBlocks, Armv8CompressWords, Armv8Pbkdf2Iterations};

}  // namespace

const Sha256Kernel* Sha256Armv8Kernel() { return &kArmv8Kernel; }

#else  // !BREVIMO_SHA256_ARMV8

// Not an arm64 build, or one without the cryptographic-extension flag.
const Sha256Kernel* Sha256Armv8Kernel() { return nullptr; }

#endif  // BREVIMO_SHA256_ARMV8

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
