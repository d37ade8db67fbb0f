// HMAC-SHA-256 (RFC 2104 with SHA-256, block size 64, output 32 bytes).
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_context.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {

HmacSha256Key PrepareHmacSha256Key(const Sha256Kernel& kernel, const std::uint8_t* key,
                                   std::size_t key_length) {
  // The key block: the key itself when it fits in a block (a key of exactly
  // 64 bytes is used unchanged), else its digest; zero-filled to 64 bytes.
  std::uint8_t block[kSha256BlockSize] = {};
  if (key_length > kSha256BlockSize) {
    Sha256Context context;
    context.Update(key, key_length);
    context.Finish(block);
    secure_wipe(&context, sizeof(context));
  } else if (key_length > 0) {
    std::memcpy(block, key, key_length);
  }

  HmacSha256Key states;
  std::memcpy(states.inner, kSha256InitialHash, sizeof(states.inner));
  std::memcpy(states.outer, kSha256InitialHash, sizeof(states.outer));
  for (std::uint8_t& byte : block) byte ^= 0x36;  // inner pad
  kernel.compress_blocks(states.inner, block, 1);
  for (std::uint8_t& byte : block) byte ^= 0x36 ^ 0x5c;  // outer pad
  kernel.compress_blocks(states.outer, block, 1);
  secure_wipe(block, sizeof(block));
  return states;
}

void FinishHmacSha256(const Sha256Kernel& kernel, const HmacSha256Key& key,
                      const std::uint32_t inner_hash[8], std::uint32_t mac[8]) {
  // The outer message is the 64-byte pad (already in key.outer) and the
  // 32-byte inner hash: one block of the hash, 0x80, zeros and the length of
  // 96 bytes in bits.
  std::uint32_t block[16] = {};
  std::memcpy(block, inner_hash, 8 * sizeof(std::uint32_t));
  block[8] = 0x80000000;
  block[15] = static_cast<std::uint32_t>((kSha256BlockSize + kSha256DigestSize) * 8);
  kernel.compress_words(key.outer, block, mac);
  secure_wipe(block, sizeof(block));
}

}  // namespace internal

Sha256Digest hmac_sha256_bytes(const std::uint8_t* key, std::size_t key_length,
                               const std::uint8_t* message, std::size_t message_length) {
  const internal::Sha256Kernel& kernel = internal::Sha256ActiveKernel();
  internal::HmacSha256Key states = internal::PrepareHmacSha256Key(kernel, key, key_length);

  std::uint32_t inner_hash[8];
  std::memcpy(inner_hash, states.inner, sizeof(inner_hash));
  internal::Sha256HashToEnd(kernel, inner_hash, kSha256BlockSize, message, message_length);

  std::uint32_t mac[8];
  internal::FinishHmacSha256(kernel, states, inner_hash, mac);
  Sha256Digest digest;
  internal::StoreBigEndianWords(mac, 8, digest.data());
  // The pad states stand for the key: whoever holds them can make MACs.
  secure_wipe(&states, sizeof(states));
  secure_wipe(inner_hash, sizeof(inner_hash));
  return digest;
}

}  // namespace crypto
}  // namespace brevimo
