// PBKDF2 with HMAC-SHA-256 as the pseudo-random function (RFC 8018, section
// 5.2), first 32-byte block only.
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/sha256_internal.h"

namespace brevimo {
namespace crypto {

Sha256Digest pbkdf2_hmac_sha256(const std::uint8_t* password, std::size_t password_length,
                                const std::uint8_t* salt, std::size_t salt_length,
                                std::int64_t iterations) {
  const internal::Sha256Kernel& kernel = internal::Sha256ActiveKernel();
  // The pad states of the password are computed once for the whole
  // derivation: every HMAC below resumes from them.
  internal::HmacSha256Key key = internal::PrepareHmacSha256Key(kernel, password, password_length);

  // U1 = HMAC(P, S || INT(1)).
  static constexpr std::uint8_t kBlockIndex[4] = {0, 0, 0, 1};
  internal::Sha256Context first(key.inner, kSha256BlockSize);
  first.Update(salt, salt_length);
  first.Update(kBlockIndex, sizeof(kBlockIndex));
  std::uint32_t inner_hash[8];
  first.FinishWords(inner_hash);

  std::uint32_t u[8];
  internal::FinishHmacSha256(kernel, key, inner_hash, u);  // U1

  // T = U1 XOR U2 XOR ... XOR Uc. Every later U is an HMAC of the 32-byte
  // U before it: two compressions on padding laid out once, which the kernel
  // runs in one loop. Counts below 1, which RFC 8018 does not allow, act as 1.
  std::uint32_t t[8];
  std::memcpy(t, u, sizeof(t));
  if (iterations > 1) {
    kernel.pbkdf2_iterations(key, u, t, static_cast<std::uint64_t>(iterations) - 1);
  }

  Sha256Digest derived;
  internal::StoreBigEndianWords(t, 8, derived.data());
  // The password's pad states and every intermediate value (the kernels
  // clear their own blocks); the derived key itself is the caller's to clear.
  secure_wipe(&key, sizeof(key));
  secure_wipe(&first, sizeof(first));
  secure_wipe(inner_hash, sizeof(inner_hash));
  secure_wipe(u, sizeof(u));
  secure_wipe(t, sizeof(t));
  return derived;
}

}  // namespace crypto
}  // namespace brevimo
