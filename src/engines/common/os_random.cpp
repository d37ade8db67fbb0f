// The operating system's random source, one guarded branch per platform:
// BCryptGenRandom on Windows, getentropy on Linux, macOS and the BSDs, and
// the standard library's random device elsewhere.
#include "engines/common/os_random.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#elif defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <unistd.h>
#define BREVIMO_HAVE_GETENTROPY 1
#elif defined(__APPLE__)
#include <sys/random.h>
#define BREVIMO_HAVE_GETENTROPY 1
#else
#include <random>
#endif

#include <algorithm>

#include "brevimo/crypto.h"

namespace brevimo {
namespace internal {

bool FillWithOsRandom(std::uint8_t* out, std::size_t length) {
#if defined(_WIN32)
  // The system-preferred generator needs no algorithm handle.
  while (length > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(length, 1u << 20));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    out += chunk;
    length -= chunk;
  }
  return true;
#elif defined(BREVIMO_HAVE_GETENTROPY)
  // getentropy gives at most 256 bytes a call, and all of them or an error.
  while (length > 0) {
    const std::size_t chunk = std::min<std::size_t>(length, 256);
    if (getentropy(out, chunk) != 0) return false;
    out += chunk;
    length -= chunk;
  }
  return true;
#else
  // The portable fallback: the random device, which may throw when it has no
  // source.
  try {
    std::random_device device;
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(device());
    return true;
  } catch (...) {
    return false;
  }
#endif
}

}  // namespace internal

namespace crypto {

bool fill_random(std::uint8_t* out, std::size_t length) {
  if (length == 0) return true;
  return out != nullptr && brevimo::internal::FillWithOsRandom(out, length);
}

}  // namespace crypto
}  // namespace brevimo
