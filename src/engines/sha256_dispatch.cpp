// The one place that chooses the SHA-256 compression. A hardware path is
// used only when this build contains it, the CPU and the operating system
// report its instructions, and it reproduces known answers; the fastest such
// path wins unless BREVIMO_SHA256_PATH names another available one. The
// portable code is always there as the fallback. Every hash in the engines
// goes through Sha256ActiveKernel.
#include <atomic>
#include <cstring>
#include <iterator>

#include "brevimo/crypto.h"
#include "engines/cpu_features.h"
#include "engines/settings.h"
#include "engines/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {
namespace {

// Every path, slowest first.
constexpr Sha256Path kPaths[] = {Sha256Path::kPortable, Sha256Path::kX86Simd,
                                 Sha256Path::kX86Avx512, Sha256Path::kShaExtensions,
                                 Sha256Path::kArmv8};
constexpr std::size_t kPathCount = std::size(kPaths);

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

// U1 = HMAC(P, S || INT(1)) is built here from compress_blocks and the HMAC
// helpers, which use only |kernel| for keys of a block or less; the kernel's
// own loop then runs the second iteration.
bool DerivesPbkdf2(const Sha256Kernel& kernel) {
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
  std::uint32_t u[8];
  FinishHmacSha256(kernel, key, inner, u);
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

const Sha256Kernel* IfUsable(bool cpu_reports, const Sha256Kernel* kernel) {
  if (!cpu_reports || kernel == nullptr || !PassesSelfCheck(*kernel)) return nullptr;
  return kernel;
}

// The kernel of every available path, by path; nullptr where unavailable.
struct AvailableKernels {
  const Sha256Kernel* by_path[kPathCount] = {};
};

AvailableKernels FindAvailableKernels() {
  const CpuFeatures& cpu = GetCpuFeatures();
  AvailableKernels found;
  found.by_path[static_cast<std::size_t>(Sha256Path::kPortable)] = &kSha256PortableKernel;
  found.by_path[static_cast<std::size_t>(Sha256Path::kX86Simd)] =
      IfUsable(cpu.x86_avx2_bmi2, Sha256X86SimdKernel());
  found.by_path[static_cast<std::size_t>(Sha256Path::kX86Avx512)] =
      IfUsable(cpu.x86_avx512vl, Sha256X86Avx512Kernel());
  found.by_path[static_cast<std::size_t>(Sha256Path::kShaExtensions)] =
      IfUsable(cpu.x86_sha, Sha256ShaExtensionsKernel());
  found.by_path[static_cast<std::size_t>(Sha256Path::kArmv8)] =
      IfUsable(cpu.arm_sha256, Sha256Armv8Kernel());
  return found;
}

// KernelOf returns the kernel of |path|, or nullptr when it is unavailable.
// Decided once, on first use.
const Sha256Kernel* KernelOf(Sha256Path path) {
  static const AvailableKernels available = FindAvailableKernels();
  const auto index = static_cast<std::size_t>(path);
  return index < kPathCount ? available.by_path[index] : nullptr;
}

const Sha256Kernel& ChooseKernel() {
  if (const std::optional<Sha256Path> named = Sha256PathFromName(settings::RequestedSha256Path())) {
    if (const Sha256Kernel* kernel = KernelOf(*named)) return *kernel;
  }
  for (std::size_t i = kPathCount; i-- > 0;) {
    if (const Sha256Kernel* kernel = KernelOf(kPaths[i])) return *kernel;
  }
  return kSha256PortableKernel;  // not reached: the portable path is always there
}

// The kernel used when no path is forced; decided once, at the first hash.
const Sha256Kernel& ChosenKernel() {
  static const Sha256Kernel& kernel = ChooseKernel();
  return kernel;
}

// A path forced by a test or benchmark, else nullptr. Constant-initialised,
// so it is valid even for hashes made during static initialisation.
std::atomic<const Sha256Kernel*> g_forced_kernel{nullptr};

}  // namespace

const Sha256Kernel& Sha256ActiveKernel() {
  if (const Sha256Kernel* forced = g_forced_kernel.load(std::memory_order_relaxed)) {
    return *forced;
  }
  return ChosenKernel();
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
    if (KernelOf(path) != nullptr) paths.push_back(path);
  }
  return paths;
}

Sha256Path Sha256ActivePath() {
  const Sha256Kernel* active = &Sha256ActiveKernel();
  for (const Sha256Path path : kPaths) {
    if (KernelOf(path) == active) return path;
  }
  return Sha256Path::kPortable;  // not reached: the active kernel is one of them
}

bool Sha256ForcePath(Sha256Path path) {
  const Sha256Kernel* kernel = KernelOf(path);
  if (kernel == nullptr) return false;
  g_forced_kernel.store(kernel, std::memory_order_relaxed);
  return true;
}

void Sha256ClearForcedPath() { g_forced_kernel.store(nullptr, std::memory_order_relaxed); }

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
