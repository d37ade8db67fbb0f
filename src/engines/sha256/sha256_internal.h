// Internals of the SHA-256 engine: the round constants, the compression
// kernels (portable, x86 SHA extensions, x86 SIMD message schedule, ARMv8
// SHA-2 instructions), each with a multi-buffer twin for many messages at
// once, behind one dispatch point. The incremental hasher that HMAC and
// PBKDF2 resume from a midstate is in sha256/sha256_context.h.
//
// The kernel files compiled for a CPU feature include this header: keep it to
// declarations and constant data, so that no inline function is ever emitted
// from one of them (the linker could pick that copy for everyone).
#ifndef BREVIMO_ENGINES_SHA256_SHA256_INTERNAL_H_
#define BREVIMO_ENGINES_SHA256_SHA256_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// BREVIMO_SHA256_INLINE marks the round helpers of the kernels, which must
// melt into one straight run of instructions whatever the optimisation
// level: as calls they would keep the state in memory. Always used inside an
// anonymous namespace, so no copy built for a CPU feature has external
// linkage.
#if defined(_MSC_VER) && !defined(__clang__)
#define BREVIMO_SHA256_INLINE __forceinline
#else
#define BREVIMO_SHA256_INLINE __attribute__((always_inline)) inline
#endif

namespace brevimo {
namespace crypto {

// K: the 64 SHA-256 round constants. See FIPS 180-4, section 4.2.2.
alignas(16) inline constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The initial hash value H(0). See FIPS 180-4, section 5.3.3.
inline constexpr std::uint32_t kSha256InitialHash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

namespace internal {

// HmacSha256Key holds the two hash states of an HMAC key after its inner
// and outer pad blocks (RFC 2104), so that a key used many times is padded
// and compressed once.
struct HmacSha256Key {
  std::uint32_t inner[8];
  std::uint32_t outer[8];
};

// Sha256Kernel is one implementation of the SHA-256 compression function.
// Hash state words are in the order H0..H7, as host integers.
struct Sha256Kernel {
  // compress_blocks runs the compression over |count| whole 64-byte blocks
  // at |blocks| (message bytes, big-endian words, any alignment).
  void (*compress_blocks)(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

  // compress_words compresses one block given as its 16 message words
  // (already decoded to host integers) starting from the state |in| and
  // writes the new state to |out|. |out| may alias |in| or |words|, so a
  // digest can be written straight into the next block to be hashed.
  void (*compress_words)(const std::uint32_t in[8], const std::uint32_t words[16],
                         std::uint32_t out[8]);

  // pbkdf2_iterations runs |count| iterations of the PBKDF2 loop (RFC 8018,
  // section 5.2) after the first: U = HMAC(key, U) over the 32-byte U, then
  // T = T XOR U. |u| and |t| are eight host words each, updated in place.
  // Each iteration is two compressions; the kernel keeps what it can in
  // registers between them.
  void (*pbkdf2_iterations)(const HmacSha256Key& key, std::uint32_t u[8], std::uint32_t t[8],
                            std::uint64_t count);
};

// The length in bits of the message of every PBKDF2 HMAC after the first,
// a 64-byte pad block and a 32-byte U (or inner hash): the last word of the
// padding of the half-filled block each of its compressions reads
// (FIPS 180-4, section 5.1.1).
inline constexpr std::uint32_t kPbkdf2MessageBits = (64 + 32) * 8;

// The most lanes any multi-buffer kernel has.
inline constexpr std::size_t kSha256MaxLanes = 16;

// Sha256LaneWords holds eight words for every lane, word-major: word[j][i]
// is word j of lane i, so that a vector kernel loads one word of all its
// lanes at once. Hash states are H0..H7 as host integers.
struct Sha256LaneWords {
  std::uint32_t word[8][kSha256MaxLanes];
};

// Sha256MultiKernel is one implementation of the SHA-256 compression for
// several independent messages at once: in the lanes of vector registers, or
// as interleaved streams that keep the hash instructions busy while each
// stream waits for its last result.
struct Sha256MultiKernel {
  // lanes is how many messages it hashes at once: 1 to kSha256MaxLanes.
  std::size_t lanes;

  // compress_lanes runs |count| whole 64-byte blocks on every lane i below
  // |lanes| whose blocks[i] is not null: the blocks at blocks[i] (message
  // bytes, big-endian words, any alignment) over the state of lane i in
  // |states|. A lane whose pointer is null is idle, and its state is left as
  // it is. All pointers may be null.
  void (*compress_lanes)(Sha256LaneWords& states, const std::uint8_t* const blocks[],
                         std::size_t count);

  // pbkdf2_iterations_lanes runs |count| iterations of the PBKDF2 loop after
  // the first (as Sha256Kernel::pbkdf2_iterations) on lanes 0 to |used| - 1,
  // all under |key|: each lane an independent block of one derived key.
  // REQUIRES: 1 <= used <= lanes. The words of lanes from |used| on may be
  // overwritten.
  void (*pbkdf2_iterations_lanes)(const HmacSha256Key& key, Sha256LaneWords& u, Sha256LaneWords& t,
                                  std::size_t used, std::uint64_t count);
};

// The portable FIPS 180-4 compression (sha256.cpp). Always available.
extern const Sha256Kernel kSha256PortableKernel;

// The portable kernel as a multi-buffer kernel of one lane
// (sha256_portable_multibuffer.cpp). Always available.
extern const Sha256MultiKernel kSha256PortableMultiKernel;

// Each returns its kernel when this build contains it, else nullptr (always
// so on other targets, or without the compiler flags for its file). None
// checks the CPU, which the dispatch does before it runs one; none runs the
// self-check.
const Sha256Kernel* Sha256ShaExtensionsKernel();  // x86 SHA extensions
const Sha256Kernel* Sha256X86SimdKernel();        // x86 AVX2 schedule, BMI2 rounds
const Sha256Kernel* Sha256X86Avx512Kernel();      // the same, AVX-512VL schedule
const Sha256Kernel* Sha256Armv8Kernel();          // ARMv8 SHA-2 instructions

// The multi-buffer kernel of each path, under the same terms.
const Sha256MultiKernel* Sha256ShaExtensionsMultiKernel();  // interleaved streams
const Sha256MultiKernel* Sha256X86SimdMultiKernel();        // 8 lanes of AVX2
const Sha256MultiKernel* Sha256X86Avx512MultiKernel();      // 16 lanes of AVX-512
const Sha256MultiKernel* Sha256Armv8MultiKernel();          // interleaved streams

// Sha256ActiveKernel returns the kernel every hash uses: the path named by
// BREVIMO_SHA256_PATH when it is available here, else the fastest available
// one; or the path forced for testing. A path is available when this build
// contains it, the CPU and the operating system report its instructions, and
// both its kernels passed a known-answer self-check. The choice is made once
// per process, at the first hash.
const Sha256Kernel& Sha256ActiveKernel();

// Sha256ActiveMultiKernel returns the multi-buffer kernel that hashes many
// messages at once: the path named by BREVIMO_SHA256_PATH (or forced) when
// it is available, as for Sha256ActiveKernel, else the available path whose
// multi-buffer kernel has the highest throughput. That need not be the path
// of Sha256ActiveKernel: many messages are a matter of width, one message of
// the latency of its chain.
const Sha256MultiKernel& Sha256ActiveMultiKernel();

// Sha256ActiveChainsKernel returns the multi-buffer kernel of the path that
// Sha256ActiveKernel belongs to: for a few chains at once, each waiting on
// its own last result (the blocks of one PBKDF2 key, the last messages of a
// batch), where the latency of a chain, not the width of the kernel, sets
// the time.
const Sha256MultiKernel& Sha256ActiveChainsKernel();

// Sha256Path names the compression paths, for tests and benchmarks.
enum class Sha256Path { kPortable, kX86Simd, kX86Avx512, kShaExtensions, kArmv8 };

// Sha256PathName returns "portable", "x86-simd", "x86-avx512",
// "sha-extensions" or "armv8", the names BREVIMO_SHA256_PATH accepts.
const char* Sha256PathName(Sha256Path path);

// Sha256PathFromName returns the path called |name| (exactly, in lower
// case), or nothing for any other text.
std::optional<Sha256Path> Sha256PathFromName(std::string_view name);

// Sha256AvailablePaths lists the paths usable on this machine, slowest
// first: the portable one always first, the one chosen when
// BREVIMO_SHA256_PATH names none of them last.
std::vector<Sha256Path> Sha256AvailablePaths();

// Sha256ActivePath names the path Sha256ActiveKernel currently returns.
Sha256Path Sha256ActivePath();

// Sha256ActiveMultiPath names the path Sha256ActiveMultiKernel currently
// returns.
Sha256Path Sha256ActiveMultiPath();

// Sha256ForcePath makes every later hash, of one message or many, use
// |path| until Sha256ClearForcedPath is called. For tests and benchmarks
// only (tests/support/sha256_forced_path.h holds a scoped form): it is not
// meant to change while another thread hashes. Returns false, changing
// nothing, when |path| is not available here.
bool Sha256ForcePath(Sha256Path path);
void Sha256ClearForcedPath();

// Sha256HashToEnd hashes |data| as the last |length| bytes of a message
// whose first |bytes_before| bytes (a multiple of 64) gave |state|, pads the
// message (FIPS 180-4, section 5.1.1) and leaves its digest, as host words,
// in |state|. The last whole block goes to the kernel together with the
// padding, in one call: a kernel that works on two blocks at once gets both.
// |data| may be null when |length| is 0.
void Sha256HashToEnd(const Sha256Kernel& kernel, std::uint32_t state[8], std::uint64_t bytes_before,
                     const std::uint8_t* data, std::size_t length);

// PrepareHmacSha256Key builds the pad states of |key| (hashed first when
// longer than the 64-byte block). |key| may be null when |key_length| is 0.
HmacSha256Key PrepareHmacSha256Key(const Sha256Kernel& kernel, const std::uint8_t* key,
                                   std::size_t key_length);

// FinishHmacSha256 turns the inner hash (as words) into the MAC (as words):
// one compression of the outer state over the inner hash and its padding.
void FinishHmacSha256(const Sha256Kernel& kernel, const HmacSha256Key& key,
                      const std::uint32_t inner_hash[8], std::uint32_t mac[8]);

// StoreBigEndianWords writes |count| words as 4 * |count| big-endian bytes.
void StoreBigEndianWords(const std::uint32_t* words, std::size_t count, std::uint8_t* out);

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_SHA256_SHA256_INTERNAL_H_
