// The CPU features the SHA-256 kernels need, as the CPU and the operating
// system report them. The one place that asks: CPUID and XGETBV on x86;
// getauxval on Linux, sysctlbyname on macOS and IsProcessorFeaturePresent on
// Windows for arm64. Compiled without any CPU-feature flag, so that asking
// never runs an instruction the CPU may lack.
#ifndef BREVIMO_ENGINES_COMMON_CPU_FEATURES_H_
#define BREVIMO_ENGINES_COMMON_CPU_FEATURES_H_

namespace brevimo {
namespace crypto {
namespace internal {

struct CpuFeatures {
  // x86: SHA256RNDS2 and its message instructions, with SSSE3 and SSE4.1.
  bool x86_sha = false;
  // x86: AVX2, BMI1 and BMI2, with the operating system saving the YMM
  // registers on a context switch.
  bool x86_avx2_bmi2 = false;
  // x86: all of the above, with AVX-512F and AVX-512VL and the operating
  // system saving the AVX-512 state.
  bool x86_avx512vl = false;
  // x86: AVX-512BW (byte and word instructions) as well, for the byte
  // shuffle of the 16-lane kernel.
  bool x86_avx512bw = false;
  // ARMv8: the SHA-256 instructions of the cryptographic extension.
  bool arm_sha256 = false;
};

// GetCpuFeatures returns what this CPU offers; asked once, on first use.
// Every feature is false on a target it does not belong to, and wherever the
// report cannot be obtained.
const CpuFeatures& GetCpuFeatures();

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_CPU_FEATURES_H_
