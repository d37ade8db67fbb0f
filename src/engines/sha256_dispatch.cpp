// The one place that chooses the SHA-256 compression: the x86 SHA extensions
// when the CPU has them and they pass a known-answer check, else the portable
// code. Every hash in the engines goes through Sha256ActiveKernel.
#include <atomic>
#include <cstring>

#include "engines/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {
namespace {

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

// PassesSelfCheck runs both entry points of |kernel| on known answers. An
// accelerated kernel is trusted only after this: a CPU or emulator that
// claims the feature but computes it wrongly falls back to portable code.
bool PassesSelfCheck(const Sha256Kernel& kernel) {
  std::uint32_t state[8];
  kernel.compress_words(kSha256InitialHash, kAbcBlockWords, state);
  if (std::memcmp(state, kAbcDigest, sizeof(state)) != 0) return false;

  std::uint8_t blocks[128] = {};
  for (std::size_t i = 0; i < 56; ++i) {
    blocks[i] = static_cast<std::uint8_t>(kTwoBlockMessage[i]);
  }
  blocks[56] = 0x80;
  blocks[126] = 0x01;  // 448 bits = 0x01c0, big-endian at the end
  blocks[127] = 0xc0;
  std::memcpy(state, kSha256InitialHash, sizeof(state));
  kernel.compress_blocks(state, blocks, 2);
  return std::memcmp(state, kTwoBlockDigest, sizeof(state)) == 0;
}

const Sha256Kernel* CheckedX86Kernel() {
  const Sha256Kernel* kernel = Sha256X86Kernel();
  if (kernel == nullptr || !PassesSelfCheck(*kernel)) return nullptr;
  return kernel;
}

// The accelerated kernel, or nullptr; decided once, on first use.
const Sha256Kernel* AcceleratedKernel() {
  static const Sha256Kernel* const kernel = CheckedX86Kernel();
  return kernel;
}

// A path forced by a test or benchmark, else nullptr. Constant-initialised,
// so it is valid even for hashes made during static initialisation.
std::atomic<const Sha256Kernel*> g_forced_kernel{nullptr};

const Sha256Kernel* KernelOf(Sha256Path path) {
  switch (path) {
    case Sha256Path::kPortable:
      return &kSha256PortableKernel;
    case Sha256Path::kShaExtensions:
      return AcceleratedKernel();
  }
  return nullptr;
}

}  // namespace

const Sha256Kernel& Sha256ActiveKernel() {
  if (const Sha256Kernel* forced = g_forced_kernel.load(std::memory_order_relaxed)) {
    return *forced;
  }
  const Sha256Kernel* accelerated = AcceleratedKernel();
  return accelerated != nullptr ? *accelerated : kSha256PortableKernel;
}

const char* Sha256PathName(Sha256Path path) {
  switch (path) {
    case Sha256Path::kPortable:
      return "portable";
    case Sha256Path::kShaExtensions:
      return "sha-extensions";
  }
  return "unknown";
}

std::vector<Sha256Path> Sha256AvailablePaths() {
  std::vector<Sha256Path> paths = {Sha256Path::kPortable};
  if (AcceleratedKernel() != nullptr) paths.push_back(Sha256Path::kShaExtensions);
  return paths;
}

Sha256Path Sha256ActivePath() {
  return &Sha256ActiveKernel() == &kSha256PortableKernel ? Sha256Path::kPortable
                                                         : Sha256Path::kShaExtensions;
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
