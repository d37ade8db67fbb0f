// The x86 SIMD SHA-256 kernel built for AVX2, BMI1 and BMI2
// (sha256_x86_simd_kernel.inc): the x86-simd path.
//
// Compiled for those features (-mavx2 -mbmi -mbmi2 on GCC and Clang,
// /arch:AVX2 on MSVC): nothing here may run before the dispatch has seen
// them in CPUID and the operating system's YMM support (common/cpu_features.cpp).
// On other targets, or without the flags, it reduces to a stub that reports
// the path absent from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__AVX2__) && defined(__BMI__) && defined(__BMI2__)
#define BREVIMO_SHA256_X86_SIMD 1
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86)) && \
    defined(__AVX2__)
#define BREVIMO_SHA256_X86_SIMD 1
#endif

#if defined(BREVIMO_SHA256_X86_SIMD)
#include "engines/sha256/x86/sha256_x86_simd_kernel.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_X86_SIMD)
const Sha256Kernel* Sha256X86SimdKernel() { return &kX86SimdKernel; }
#else
// Not an x86 build, or one without the AVX2 and BMI flags.
const Sha256Kernel* Sha256X86SimdKernel() { return nullptr; }
#endif

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
