// The x86 SIMD SHA-256 kernel built for AVX-512F and AVX-512VL on top of
// AVX2, BMI1 and BMI2 (sha256_x86_simd_kernel.inc): the x86-avx512 path. Its
// message schedule takes fewer vector instructions; the vectors stay 256
// bits wide.
//
// Compiled for those features (-mavx2 -mbmi -mbmi2 -mavx512f -mavx512vl on
// GCC and Clang, /arch:AVX512 on MSVC): nothing here may run before the
// dispatch has seen them in CPUID and the operating system's AVX-512 support
// (common/cpu_features.cpp). On other targets, or without the flags, it reduces to
// a stub that reports the path absent from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__AVX2__) && defined(__BMI__) && defined(__BMI2__) && defined(__AVX512F__) &&      \
    defined(__AVX512VL__)
#define BREVIMO_SHA256_X86_AVX512 1
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86)) && \
    defined(__AVX512F__) && defined(__AVX512VL__)
#define BREVIMO_SHA256_X86_AVX512 1
#endif

#if defined(BREVIMO_SHA256_X86_AVX512)
#include "engines/sha256/x86/sha256_x86_simd_kernel.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_X86_AVX512)
const Sha256Kernel* Sha256X86Avx512Kernel() { return &kX86SimdKernel; }
#else
// Not an x86 build, or one without the AVX-512 flags.
const Sha256Kernel* Sha256X86Avx512Kernel() { return nullptr; }
#endif

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
