// The incremental SHA-256 hasher of the engines: the public Sha256 and
// HmacSha256 keep one in place, and HMAC and PBKDF2 resume one from a
// midstate. Not for the kernel files: it carries inline code.
#ifndef BREVIMO_ENGINES_SHA256_SHA256_CONTEXT_H_
#define BREVIMO_ENGINES_SHA256_SHA256_CONTEXT_H_

#include <cstddef>
#include <cstdint>

#include "brevimo/crypto.h"
#include "engines/common/hash_block_buffer.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {

// Sha256Context hashes a message given in pieces. Whole blocks are
// compressed straight from the caller's memory; only a partial block is
// copied. The kernel is chosen once, when the context is made.
class Sha256Context {
 public:
  // Starts a new message from the initial hash value.
  Sha256Context();

  // Resumes from |state|, the hash state after |bytes_so_far| bytes.
  // REQUIRES: bytes_so_far is a multiple of 64.
  Sha256Context(const std::uint32_t state[8], std::uint64_t bytes_so_far);

  // Update appends |length| bytes. |data| may be null when |length| is 0.
  void Update(const std::uint8_t* data, std::size_t length);

  // FinishWords pads the message (FIPS 180-4, section 5.1.1) and writes the
  // digest as eight host words H0..H7. The context must not be used after.
  void FinishWords(std::uint32_t digest[8]);

  // Finish is FinishWords with the digest written as 32 big-endian bytes.
  void Finish(std::uint8_t digest[32]);

 private:
  const Sha256Kernel& kernel_;
  std::uint32_t state_[8];
  HashBlockBuffer<kSha256BlockSize, 8> blocks_;
};

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_SHA256_SHA256_CONTEXT_H_
