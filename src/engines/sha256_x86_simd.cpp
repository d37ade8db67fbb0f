#include "engines/sha256_internal.h"
namespace brevimo {
namespace crypto {
namespace internal {
const Sha256Kernel* Sha256X86SimdKernel() { return nullptr; }
}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
