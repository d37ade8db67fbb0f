// The operating system's random source, for secrets that must be
// unpredictable: one-time-code secrets.
#ifndef BREVIMO_ENGINES_COMMON_OS_RANDOM_H_
#define BREVIMO_ENGINES_COMMON_OS_RANDOM_H_

#include <cstddef>
#include <cstdint>

namespace brevimo {
namespace internal {

// FillWithOsRandom writes |length| bytes from the operating system's
// cryptographic random source to |out|. Returns false when the source fails;
// |out| then holds no secret worth keeping and should be discarded.
bool FillWithOsRandom(std::uint8_t* out, std::size_t length);

}  // namespace internal
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_OS_RANDOM_H_
