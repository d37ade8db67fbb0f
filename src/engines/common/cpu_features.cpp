// CPU feature detection for the SHA-256 dispatch; see cpu_features.h.
#include "engines/common/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define BREVIMO_CPU_X86 1
#if defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#elif defined(__aarch64__) || defined(_M_ARM64)
#define BREVIMO_CPU_ARM64 1
#if defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sys/auxv.h>
#endif
#endif

#include <cstdint>

namespace brevimo {
namespace crypto {
namespace internal {
namespace {

#if defined(BREVIMO_CPU_X86)

// CPUID feature bits (Intel SDM, volume 2, CPUID; AMD APM, volume 3).
constexpr std::uint32_t kLeaf1EcxSsse3 = 1u << 9;
constexpr std::uint32_t kLeaf1EcxSse41 = 1u << 19;
constexpr std::uint32_t kLeaf1EcxOsxsave = 1u << 27;
constexpr std::uint32_t kLeaf1EcxAvx = 1u << 28;
constexpr std::uint32_t kLeaf7EbxBmi1 = 1u << 3;
constexpr std::uint32_t kLeaf7EbxAvx2 = 1u << 5;
constexpr std::uint32_t kLeaf7EbxBmi2 = 1u << 8;
constexpr std::uint32_t kLeaf7EbxAvx512f = 1u << 16;
constexpr std::uint32_t kLeaf7EbxSha = 1u << 29;
constexpr std::uint32_t kLeaf7EbxAvx512bw = 1u << 30;
constexpr std::uint32_t kLeaf7EbxAvx512vl = 1u << 31;
// XCR0: the operating system saves the XMM (bit 1) and YMM (bit 2) state,
// and for AVX-512 the opmask (bit 5) and upper ZMM (bits 6 and 7) state.
constexpr std::uint64_t kXcr0SseAndAvxState = 0x6;
constexpr std::uint64_t kXcr0Avx512State = 0xE6;

struct CpuidLeaves {
  std::uint32_t leaf1_ecx = 0;
  std::uint32_t leaf7_ebx = 0;
};

CpuidLeaves ReadCpuid() {
  CpuidLeaves leaves;
#if defined(_MSC_VER) && !defined(__clang__)
  int info[4] = {0, 0, 0, 0};
  __cpuidex(info, 0, 0);
  const int highest = info[0];
  if (highest < 1) return leaves;
  __cpuidex(info, 1, 0);
  leaves.leaf1_ecx = static_cast<std::uint32_t>(info[2]);
  if (highest < 7) return leaves;  // no structured extended features
  __cpuidex(info, 7, 0);
  leaves.leaf7_ebx = static_cast<std::uint32_t>(info[1]);
#else
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx) == 0) return leaves;
  leaves.leaf1_ecx = ecx;
  // __get_cpuid_count fails when the CPU's highest leaf is below 7.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return leaves;
  leaves.leaf7_ebx = ebx;
#endif
  return leaves;
}

// ReadXcr0 returns the register XCR0. REQUIRES: CPUID reports OSXSAVE.
std::uint64_t ReadXcr0() {
#if defined(_MSC_VER) && !defined(__clang__)
  return _xgetbv(0);
#else
  // The mnemonic rather than _xgetbv, which would need -mxsave for this file.
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<std::uint64_t>(high) << 32) | low;
#endif
}

CpuFeatures Detect() {
  CpuFeatures features;
  const CpuidLeaves leaves = ReadCpuid();
  const auto has1 = [&](std::uint32_t bit) { return (leaves.leaf1_ecx & bit) != 0; };
  const auto has7 = [&](std::uint32_t bit) { return (leaves.leaf7_ebx & bit) != 0; };
  // The SHA kernel swaps message bytes with PSHUFB (SSSE3) and rearranges
  // the state with PBLENDW (SSE4.1).
  features.x86_sha = has7(kLeaf7EbxSha) && has1(kLeaf1EcxSsse3) && has1(kLeaf1EcxSse41);
  // YMM registers are usable only when the operating system saves them:
  // CPUID's AVX bit alone is not enough (Intel SDM, volume 1, 14.3).
  const std::uint64_t xcr0 = has1(kLeaf1EcxOsxsave) ? ReadXcr0() : 0;
  const bool avx_enabled =
      has1(kLeaf1EcxAvx) && (xcr0 & kXcr0SseAndAvxState) == kXcr0SseAndAvxState;
  features.x86_avx2_bmi2 =
      avx_enabled && has7(kLeaf7EbxAvx2) && has7(kLeaf7EbxBmi1) && has7(kLeaf7EbxBmi2);
  // Even 256-bit AVX-512 instructions need the operating system to save the
  // AVX-512 state (Intel SDM, volume 1, 15.2).
  features.x86_avx512vl = features.x86_avx2_bmi2 && has7(kLeaf7EbxAvx512f) &&
                          has7(kLeaf7EbxAvx512vl) && (xcr0 & kXcr0Avx512State) == kXcr0Avx512State;
  features.x86_avx512bw = features.x86_avx512vl && has7(kLeaf7EbxAvx512bw);
  return features;
}

#elif defined(BREVIMO_CPU_ARM64)

bool ReportsSha256() {
#if defined(__APPLE__)
  int value = 0;
  size_t size = sizeof(value);
  if (sysctlbyname("hw.optional.arm.FEAT_SHA256", &value, &size, nullptr, 0) == 0) {
    return value != 0;
  }
  // Releases before macOS 12 do not know the name; every Apple arm64 CPU has
  // the instructions, and the self-check still guards their use.
  return true;
#elif defined(_WIN32)
  return IsProcessorFeaturePresent(PF_ARM_V8_CRYPTO_INSTRUCTIONS_AVAILABLE) != 0;
#elif defined(__linux__)
#ifndef HWCAP_SHA2
#define HWCAP_SHA2 (1 << 6)  // Linux arch/arm64/include/uapi/asm/hwcap.h
#endif
  return (getauxval(AT_HWCAP) & HWCAP_SHA2) != 0;
#else
  return false;  // no report known for this system: stay portable
#endif
}

CpuFeatures Detect() {
  CpuFeatures features;
  features.arm_sha256 = ReportsSha256();
  return features;
}

#else

CpuFeatures Detect() { return CpuFeatures(); }

#endif

}  // namespace

const CpuFeatures& GetCpuFeatures() {
  static const CpuFeatures features = Detect();
  return features;
}

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
