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

  // Every later HMAC hashes a 32-byte message after a 64-byte pad, so both
  // its inner and its outer block are a 32-byte value followed by the same
  // padding: 0x80, zeros, and the length of 96 bytes in bits. The padding is
  // written once; each compression writes its digest straight into the first
  // eight words of the block the next one reads. Two compressions an
  // iteration, nothing else but the XOR.
  constexpr std::uint32_t kPaddedLengthBits = (64 + 32) * 8;
  std::uint32_t inner_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, kPaddedLengthBits};
  std::uint32_t outer_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, kPaddedLengthBits};
  std::memcpy(outer_block, inner_hash, sizeof(inner_hash));
  kernel.compress_words(key.outer, outer_block, inner_block);  // U1

  std::uint32_t t[8];
  std::memcpy(t, inner_block, sizeof(t));
  const auto compress = kernel.compress_words;
  // Counts below 1, which RFC 8018 does not allow, act as 1.
  for (std::int64_t i = 1; i < iterations; ++i) {
    compress(key.inner, inner_block, outer_block);  // inner hash of U(i)
    compress(key.outer, outer_block, inner_block);  // U(i+1)
    for (int j = 0; j < 8; ++j) t[j] ^= inner_block[j];
  }

  Sha256Digest derived;
  internal::StoreBigEndianWords(t, 8, derived.data());
  // The password's pad states and every intermediate block; the derived key
  // itself is the caller's to clear.
  secure_wipe(&key, sizeof(key));
  secure_wipe(&first, sizeof(first));
  secure_wipe(inner_hash, sizeof(inner_hash));
  secure_wipe(inner_block, sizeof(inner_block));
  secure_wipe(outer_block, sizeof(outer_block));
  secure_wipe(t, sizeof(t));
  return derived;
}

}  // namespace crypto
}  // namespace brevimo
