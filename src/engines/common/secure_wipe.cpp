// Clearing memory that held a secret, in a way no optimiser removes.
#include <cstring>

#include "brevimo/crypto.h"

namespace brevimo {
namespace crypto {

void secure_wipe(void* data, std::size_t length) {
  if (length == 0) return;
#if defined(__GNUC__) || defined(__clang__)
  // A plain memset, at full speed, then a barrier that may read the memory:
  // the compiler must assume the zeros are looked at, so it cannot drop the
  // stores as dead, not even under link-time optimisation.
  std::memset(data, 0, length);
  __asm__ __volatile__("" : : "r"(data) : "memory");
#else
  // Stores through a volatile lvalue are observable behaviour, so the
  // compiler must perform every one of them, even into memory that dies
  // right after.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = 0;
#endif
}

}  // namespace crypto
}  // namespace brevimo
