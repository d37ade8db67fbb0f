// RFC 2104's HMAC over a hash that takes its message in pieces, for the
// portable SHA-1 and SHA-512 of the standard one-time codes. HMAC-SHA-256
// has a construction of its own (hmac_sha256.cpp) that keeps the pad
// states and feeds the fast kernels.
#ifndef BREVIMO_ENGINES_HASHES_HMAC_CONSTRUCTION_H_
#define BREVIMO_ENGINES_HASHES_HMAC_CONSTRUCTION_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "brevimo/crypto.h"

namespace brevimo {
namespace crypto {
namespace internal {

// HmacOf returns the HMAC of the message under the key with the hash
// |Context|: a class with a static kBlockSize, Update(data, length) and
// Finish() returning the digest, one object per message. An empty key or
// message is allowed; a key longer than the block is hashed first.
template <typename Context>
auto HmacOf(const std::uint8_t* key, std::size_t key_length, const std::uint8_t* message,
            std::size_t message_length) {
  // The key block: the key itself when it fits in a block, else its digest;
  // zero-filled to the block size. See RFC 2104, section 2.
  std::uint8_t block[Context::kBlockSize] = {};
  if (key_length > Context::kBlockSize) {
    Context hashed_key;
    hashed_key.Update(key, key_length);
    auto digest = hashed_key.Finish();
    std::memcpy(block, digest.data(), digest.size());
    secure_wipe(&hashed_key, sizeof(hashed_key));
    secure_wipe(digest.data(), digest.size());
  } else if (key_length > 0) {
    std::memcpy(block, key, key_length);
  }

  for (std::uint8_t& byte : block) byte ^= 0x36;  // inner pad
  Context inner;
  inner.Update(block, sizeof(block));
  inner.Update(message, message_length);
  auto inner_hash = inner.Finish();

  for (std::uint8_t& byte : block) byte ^= 0x36 ^ 0x5c;  // outer pad
  Context outer;
  outer.Update(block, sizeof(block));
  outer.Update(inner_hash.data(), inner_hash.size());
  const auto mac = outer.Finish();
  // The pad blocks and the states resumed from them stand for the key, the
  // inner hash for the key and the message.
  secure_wipe(block, sizeof(block));
  secure_wipe(&inner, sizeof(inner));
  secure_wipe(&outer, sizeof(outer));
  secure_wipe(inner_hash.data(), inner_hash.size());
  return mac;
}

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_HASHES_HMAC_CONSTRUCTION_H_
