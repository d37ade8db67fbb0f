// Clearing memory that held a secret, in a way no optimiser removes.
#include "brevimo/crypto.h"

namespace brevimo {
namespace crypto {

void secure_wipe(void* data, std::size_t length) {
  if (length == 0) return;
  // Stores through a volatile lvalue are observable behaviour, so the
  // compiler must perform every one of them, even into memory that dies
  // right after. The buffers wiped here are small, so a byte loop costs
  // nothing that matters.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = 0;
#if defined(__GNUC__) || defined(__clang__)
  // GCC and Clang also see a barrier that may read the memory, which keeps
  // the stores under link-time optimisation, where this call is inlined.
  __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

}  // namespace crypto
}  // namespace brevimo
