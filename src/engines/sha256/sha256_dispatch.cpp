// The one place that chooses the SHA-256 compression, for one message and
// for many at once. A hardware kernel is used only when this build contains
// it, the CPU and the operating system report its instructions, and it
// reproduces known answers, checked before its first use (a run checks only
// the kernels it uses); the fastest such path wins, for one message and for
// many, unless BREVIMO_SHA256_PATH names another that passes, which then
// serves both. The portable code is always there as the fallback. Every hash in the engines goes
// through Sha256ActiveKernel, Sha256ActiveMultiKernel or Sha256ActiveChainsKernel.
#include <atomic>
#include <cstring>
#include <iterator>

#include "brevimo/crypto.h"
#include "engines/common/cpu_features.h"
#include "engines/common/settings.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {
namespace {

// Every path, slowest first for one message.
constexpr Sha256Path kPaths[] = {Sha256Path::kPortable, Sha256Path::kX86Simd,
                                 Sha256Path::kX86Avx512, Sha256Path::kShaExtensions,
                                 Sha256Path::kArmv8};
constexpr std::size_t kPathCount = std::size(kPaths);

// Every path, slowest first for many messages at once. Measured on an AMD
// EPYC of family 26 (SHA extensions and AVX-512), 16 messages of 64 KiB in
// one thread: the sixteen lanes of AVX-512 take 0.56 of the time of the
// three interleaved SHA-extension streams, the eight lanes of AVX2 1.7 to 2
// times it (doc/performance.md, "Many messages"). ARMv8 has one
// multi-buffer kernel.
constexpr Sha256Path kMultiPaths[] = {Sha256Path::kPortable, Sha256Path::kX86Simd,
                                      Sha256Path::kShaExtensions, Sha256Path::kX86Avx512,
                                      Sha256Path::kArmv8};
static_assert(std::size(kMultiPaths) == kPathCount, "every path has a place in both orders");

// "abc" padded to one block, and its digest. See FIPS 180-4 examples
// (NIST CSRC, SHA256.pdf).
constexpr std::uint32_t kAbcBlockWords[16] = {0x61626380, 0, 0, 0, 0, 0, 0, 0,
                                              0,          0, 0, 0, 0, 0, 0, 0x18};
constexpr std::uint32_t kAbcDigest[8] = {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                                         0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};

// The two padded blocks of the 448-bit message
// "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", and its digest.
constexpr char kTwoBlockMessage[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
constexpr std::uint32_t kTwoBlockDigest[8] = {0x248d6a61, 0xd20638b8, 0xe5c02693, 0x0c3e6039,
                                              0xa33ce459, 0x64ff2167, 0xf6ecedd4, 0x19db06c1};

// PBKDF2-HMAC-SHA256 of P = "password", S = "salt" with c = 2 (RFC 7914,
// section 11, first 32 bytes).
constexpr char kPbkdf2Password[] = "password";
constexpr std::uint8_t kPbkdf2SaltAndIndex[8] = {'s', 'a', 'l', 't', 0, 0, 0, 1};
constexpr std::uint32_t kPbkdf2Derived[8] = {0xae4d0c95, 0xaf6b46d3, 0x2d0adff9, 0x28f06dd0,
                                             0x2a303f8e, 0xf3c251df, 0xd6e2d85a, 0x95474c43};

bool CompressesAbc(const Sha256Kernel& kernel) {
  std::uint32_t state[8];
  kernel.compress_words(kSha256InitialHash, kAbcBlockWords, state);
  return std::memcmp(state, kAbcDigest, sizeof(state)) == 0;
}

bool CompressesTwoBlocks(const Sha256Kernel& kernel) {
  std::uint8_t blocks[128] = {};
  for (std::size_t i = 0; i < 56; ++i) blocks[i] = static_cast<std::uint8_t>(kTwoBlockMessage[i]);
  blocks[56] = 0x80;
  blocks[126] = 0x01;  // 448 bits = 0x01c0, big-endian at the end
  blocks[127] = 0xc0;
  std::uint32_t state[8];
  std::memcpy(state, kSha256InitialHash, sizeof(state));
  kernel.compress_blocks(state, blocks, 2);
  return std::memcmp(state, kTwoBlockDigest, sizeof(state)) == 0;
}

// FirstPbkdf2U gives U1 = HMAC(P, S || INT(1)) of the known answer, and
// returns the HMAC key of P: built from compress_blocks and the HMAC helpers,
// which use only |kernel| for keys of a block or less.
HmacSha256Key FirstPbkdf2U(const Sha256Kernel& kernel, std::uint32_t u[8]) {
  const HmacSha256Key key = PrepareHmacSha256Key(
      kernel, reinterpret_cast<const std::uint8_t*>(kPbkdf2Password), sizeof(kPbkdf2Password) - 1);
  std::uint8_t block[kSha256BlockSize] = {};
  std::memcpy(block, kPbkdf2SaltAndIndex, sizeof(kPbkdf2SaltAndIndex));
  block[sizeof(kPbkdf2SaltAndIndex)] = 0x80;
  block[62] = 0x02;  // (64 + 8) bytes = 576 bits = 0x0240
  block[63] = 0x40;
  std::uint32_t inner[8];
  std::memcpy(inner, key.inner, sizeof(inner));
  kernel.compress_blocks(inner, block, 1);
  FinishHmacSha256(kernel, key, inner, u);
  return key;
}

// U1 is built with |kernel| alone; the kernel's own loop then runs the
// second iteration.
bool DerivesPbkdf2(const Sha256Kernel& kernel) {
  std::uint32_t u[8];
  const HmacSha256Key key = FirstPbkdf2U(kernel, u);
  std::uint32_t t[8];
  std::memcpy(t, u, sizeof(t));
  kernel.pbkdf2_iterations(key, u, t, 1);
  return std::memcmp(t, kPbkdf2Derived, sizeof(t)) == 0;
}

// PassesSelfCheck runs every entry point of |kernel| on known answers. An
// accelerated kernel is trusted only after this: a CPU or emulator that
// claims the feature but computes it wrongly falls back to portable code.
bool PassesSelfCheck(const Sha256Kernel& kernel) {
  return CompressesAbc(kernel) && CompressesTwoBlocks(kernel) && DerivesPbkdf2(kernel);
}

// The multi-buffer kernels: every lane hashes its own two-block message,
// the 448-bit message above with its first byte made 'a' + lane, so that
// lane 0 has the known digest and a kernel that mixes lanes up fails; the
// other lanes are checked against the portable kernel. Then again with every
// odd lane idle, whose state must be left as it was.
bool CompressesLanes(const Sha256MultiKernel& kernel, bool odd_lanes_idle) {
  std::uint8_t blocks[kSha256MaxLanes][128] = {};
  const std::uint8_t* pointers[kSha256MaxLanes] = {};
  Sha256LaneWords states = {};
  std::uint32_t expected[kSha256MaxLanes][8];
  for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
    std::uint8_t* block = blocks[lane];
    for (std::size_t i = 0; i < 56; ++i) block[i] = static_cast<std::uint8_t>(kTwoBlockMessage[i]);
    block[0] = static_cast<std::uint8_t>('a' + lane);
    block[56] = 0x80;
    block[126] = 0x01;  // 448 bits = 0x01c0, big-endian at the end
    block[127] = 0xc0;
    const bool idle = odd_lanes_idle && lane % 2 == 1;
    pointers[lane] = idle ? nullptr : block;
    std::memcpy(expected[lane], kSha256InitialHash, sizeof(expected[lane]));
    for (std::size_t j = 0; j < 8; ++j) states.word[j][lane] = expected[lane][j];
    if (!idle) kSha256PortableKernel.compress_blocks(expected[lane], block, 2);
  }
  kernel.compress_lanes(states, pointers, 2);
  if (std::memcmp(expected[0], kTwoBlockDigest, sizeof(kTwoBlockDigest)) != 0) return false;
  for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
    for (std::size_t j = 0; j < 8; ++j) {
      if (states.word[j][lane] != expected[lane][j]) return false;
    }
  }
  return true;
}

// The PBKDF2 loop on every lane: lane 0 runs the second iteration of the
// RFC 7914 vector above, each other lane from a U1 that differs in one
// word, checked against the portable kernel.
bool DerivesPbkdf2InLanes(const Sha256MultiKernel& kernel) {
  std::uint32_t first_u[8];
  const HmacSha256Key key = FirstPbkdf2U(kSha256PortableKernel, first_u);

  Sha256LaneWords u = {};
  Sha256LaneWords t = {};
  std::uint32_t expected[kSha256MaxLanes][8];
  for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
    std::uint32_t lane_u[8];
    std::memcpy(lane_u, first_u, sizeof(lane_u));
    lane_u[lane % 8] ^= static_cast<std::uint32_t>(lane);
    std::memcpy(expected[lane], lane_u, sizeof(lane_u));
    for (std::size_t j = 0; j < 8; ++j) u.word[j][lane] = t.word[j][lane] = lane_u[j];
    kSha256PortableKernel.pbkdf2_iterations(key, lane_u, expected[lane], 1);
  }
  kernel.pbkdf2_iterations_lanes(key, u, t, kernel.lanes, 1);
  if (std::memcmp(expected[0], kPbkdf2Derived, sizeof(kPbkdf2Derived)) != 0) return false;
  for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
    for (std::size_t j = 0; j < 8; ++j) {
      if (t.word[j][lane] != expected[lane][j]) return false;
    }
  }
  return true;
}

bool PassesSelfCheck(const Sha256MultiKernel& kernel) {
  return kernel.lanes >= 1 && kernel.lanes <= kSha256MaxLanes && CompressesLanes(kernel, false) &&
         CompressesLanes(kernel, true) && DerivesPbkdf2InLanes(kernel);
}

// The kernels of one path; both null where this build lacks it or the CPU
// does not report its instructions.
struct PathKernels {
  const Sha256Kernel* single = nullptr;
  const Sha256MultiKernel* multi = nullptr;
};

// KernelsFor returns the kernels of |path| the CPU can run, unchecked:
// what the CPU reports is looked at first, so that a run touches the code
// of no path it cannot use.
PathKernels KernelsFor(Sha256Path path) {
  const CpuFeatures& cpu = GetCpuFeatures();
  const auto reported = [](bool cpu_reports, const Sha256Kernel* (*single)(),
                           const Sha256MultiKernel* (*multi)()) {
    if (!cpu_reports) return PathKernels{};
    const PathKernels kernels{single(), multi()};
    return kernels.single != nullptr && kernels.multi != nullptr ? kernels : PathKernels{};
  };
  switch (path) {
    case Sha256Path::kPortable:
      return {&kSha256PortableKernel, &kSha256PortableMultiKernel};
    case Sha256Path::kX86Simd:
      return reported(cpu.x86_avx2_bmi2, Sha256X86SimdKernel, Sha256X86SimdMultiKernel);
    case Sha256Path::kX86Avx512:
      // The 16-lane kernel swaps bytes with the AVX-512BW byte shuffle;
      // every CPU with AVX-512VL has it.
      return reported(cpu.x86_avx512vl && cpu.x86_avx512bw, Sha256X86Avx512Kernel,
                      Sha256X86Avx512MultiKernel);
    case Sha256Path::kShaExtensions:
      return reported(cpu.x86_sha, Sha256ShaExtensionsKernel, Sha256ShaExtensionsMultiKernel);
    case Sha256Path::kArmv8:
      return reported(cpu.arm_sha256, Sha256Armv8Kernel, Sha256Armv8MultiKernel);
  }
  return {};
}

// BuiltOf returns the kernels of |path| from a table made once, for the
// paths that tests and benchmarks force: a pointer to them stays valid.
const PathKernels& BuiltOf(Sha256Path path) {
  struct Table {
    PathKernels by_path[kPathCount];
  };
  static const Table table = [] {
    Table made;
    for (const Sha256Path each : kPaths)
      made.by_path[static_cast<std::size_t>(each)] = KernelsFor(each);
    return made;
  }();
  static const PathKernels none;
  const auto index = static_cast<std::size_t>(path);
  return index < kPathCount ? table.by_path[index] : none;
}

// Each kernel is checked once, on first need: a run that hashes one
// message checks the one kernel it uses, not every kernel of every path.
// 0: not yet checked, 1: passed, -1: failed or not there. Constant-
// initialised, so they are valid even for hashes made during static
// initialisation; two threads checking at once reach the same verdict.
std::atomic<signed char> g_single_checks[kPathCount] = {};
std::atomic<signed char> g_multi_checks[kPathCount] = {};

template <typename Kernel>
bool Checked(std::atomic<signed char>& verdict, const Kernel* kernel, bool portable) {
  signed char known = verdict.load(std::memory_order_acquire);
  if (known == 0) {
    // The portable kernels are the reference of the others' checks.
    known = kernel != nullptr && (portable || PassesSelfCheck(*kernel)) ? 1 : -1;
    verdict.store(known, std::memory_order_release);
  }
  return known > 0;
}

bool SinglePasses(Sha256Path path) {
  const auto index = static_cast<std::size_t>(path);
  return index < kPathCount &&
         Checked(g_single_checks[index], BuiltOf(path).single, path == Sha256Path::kPortable);
}

bool MultiPasses(Sha256Path path) {
  const auto index = static_cast<std::size_t>(path);
  return index < kPathCount &&
         Checked(g_multi_checks[index], KernelsFor(path).multi, path == Sha256Path::kPortable);
}

// Available tells whether |path| can serve both one message and many: the
// paths that can be listed and forced.
bool Available(Sha256Path path) { return SinglePasses(path) && MultiPasses(path); }

// ChoosePath returns the path named by BREVIMO_SHA256_PATH when |passes|
// it, else the last of |order| that does: the fastest is checked first,
// and the slower ones only if it fails.
template <std::size_t N>
Sha256Path ChoosePath(const Sha256Path (&order)[N], bool (*passes)(Sha256Path)) {
  if (const std::optional<Sha256Path> named = Sha256PathFromName(settings::RequestedSha256Path())) {
    if (passes(*named)) return *named;
  }
  for (std::size_t i = N; i-- > 0;) {
    if (passes(order[i])) return order[i];
  }
  return Sha256Path::kPortable;  // not reached: the portable path always passes
}

// The paths used when none is forced, and their kernels; decided once, at
// the first hash that needs each.
Sha256Path ChosenPath() {
  static const Sha256Path path = ChoosePath(kPaths, SinglePasses);
  return path;
}

Sha256Path ChosenMultiPath() {
  static const Sha256Path path = ChoosePath(kMultiPaths, MultiPasses);
  return path;
}

const Sha256Kernel& ChosenKernel() {
  static const Sha256Kernel& kernel = *KernelsFor(ChosenPath()).single;
  return kernel;
}

const Sha256MultiKernel& ChosenMultiKernel() {
  static const Sha256MultiKernel& kernel = *KernelsFor(ChosenMultiPath()).multi;
  return kernel;
}

// The chains of PBKDF2 run on the many-message kernel of the one-message
// path, or on the portable one should that kernel fail its check.
const Sha256MultiKernel& ChosenChainsKernel() {
  static const Sha256MultiKernel& kernel =
      MultiPasses(ChosenPath()) ? *BuiltOf(ChosenPath()).multi : kSha256PortableMultiKernel;
  return kernel;
}

// The kernels of a path forced by a test or benchmark, else nullptr.
// Constant-initialised, so it is valid even for hashes made during static
// initialisation.
std::atomic<const PathKernels*> g_forced_kernels{nullptr};

}  // namespace

const Sha256Kernel& Sha256ActiveKernel() {
  if (const PathKernels* forced = g_forced_kernels.load(std::memory_order_relaxed)) {
    return *forced->single;
  }
  return ChosenKernel();
}

const Sha256MultiKernel& Sha256ActiveMultiKernel() {
  if (const PathKernels* forced = g_forced_kernels.load(std::memory_order_relaxed)) {
    return *forced->multi;
  }
  return ChosenMultiKernel();
}

const Sha256MultiKernel& Sha256ActiveChainsKernel() {
  if (const PathKernels* forced = g_forced_kernels.load(std::memory_order_relaxed)) {
    return *forced->multi;
  }
  return ChosenChainsKernel();
}

const char* Sha256PathName(Sha256Path path) {
  switch (path) {
    case Sha256Path::kPortable:
      return "portable";
    case Sha256Path::kX86Simd:
      return "x86-simd";
    case Sha256Path::kX86Avx512:
      return "x86-avx512";
    case Sha256Path::kShaExtensions:
      return "sha-extensions";
    case Sha256Path::kArmv8:
      return "armv8";
  }
  return "unknown";
}

std::optional<Sha256Path> Sha256PathFromName(std::string_view name) {
  for (const Sha256Path path : kPaths) {
    if (name == Sha256PathName(path)) return path;
  }
  return std::nullopt;
}

std::vector<Sha256Path> Sha256AvailablePaths() {
  std::vector<Sha256Path> paths;
  for (const Sha256Path path : kPaths) {
    if (Available(path)) paths.push_back(path);
  }
  return paths;
}

Sha256Path Sha256ActivePath() {
  const Sha256Kernel* active = &Sha256ActiveKernel();
  for (const Sha256Path path : kPaths) {
    if (KernelsFor(path).single == active) return path;
  }
  return Sha256Path::kPortable;  // not reached: the active kernel is one of them
}

Sha256Path Sha256ActiveMultiPath() {
  const Sha256MultiKernel* active = &Sha256ActiveMultiKernel();
  for (const Sha256Path path : kPaths) {
    if (KernelsFor(path).multi == active) return path;
  }
  return Sha256Path::kPortable;  // not reached: the active kernel is one of them
}

bool Sha256ForcePath(Sha256Path path) {
  if (!Available(path)) return false;
  g_forced_kernels.store(&BuiltOf(path), std::memory_order_relaxed);
  return true;
}

void Sha256ClearForcedPath() { g_forced_kernels.store(nullptr, std::memory_order_relaxed); }

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
