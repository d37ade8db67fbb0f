// PBKDF2 with HMAC-SHA-256 as the pseudo-random function (RFC 8018, section
// 5.2), any output length: the derived key is T(1) || T(2) || ..., cut to
// the length asked for.
#include <algorithm>
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace {

// The longest derived key RFC 8018 allows: (2^32 - 1) blocks of hLen bytes.
constexpr std::uint64_t kMaxDerivedKeyLength = 0xffffffffull * kSha256DigestSize;

// IterateU runs |count| iterations of the PBKDF2 loop after the first:
// U = HMAC(P, U) over the 32-byte U, then T = T XOR U. |u| and |t| are eight
// host words each, updated in place.
void IterateU(const internal::Sha256Kernel& kernel, const internal::HmacSha256Key& key,
              std::uint32_t u[8], std::uint32_t t[8], std::uint64_t count) {
  // Both the inner and the outer block of such an HMAC are a 32-byte value
  // followed by the same padding: 0x80, zeros and the length of 96 bytes in
  // bits. Each compression writes its digest straight into the block the
  // next one reads: two compressions an iteration and the XOR.
  constexpr std::uint32_t kPaddedLengthBits = (64 + 32) * 8;
  std::uint32_t inner_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, kPaddedLengthBits};
  std::uint32_t outer_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, kPaddedLengthBits};
  std::memcpy(inner_block, u, 8 * sizeof(std::uint32_t));
  const auto compress = kernel.compress_words;
  for (std::uint64_t i = 0; i < count; ++i) {
    compress(key.inner, inner_block, outer_block);  // inner hash of the next U
    compress(key.outer, outer_block, inner_block);  // the next U
    for (int j = 0; j < 8; ++j) t[j] ^= inner_block[j];
  }
  std::memcpy(u, inner_block, 8 * sizeof(std::uint32_t));
  secure_wipe(inner_block, sizeof(inner_block));
  secure_wipe(outer_block, sizeof(outer_block));
}

// DeriveBlock writes T(index) = U1 ^ U2 ^ ... ^ U(iterations) as host words.
// |salted| is the inner hash already fed the password's inner pad and the
// salt, shared by every block. REQUIRES: iterations >= 1.
void DeriveBlock(const internal::Sha256Kernel& kernel, const internal::HmacSha256Key& key,
                 const internal::Sha256Context& salted, std::uint32_t index,
                 std::uint32_t iterations, std::uint32_t t[8]) {
  // U1 = HMAC(P, S || INT(index)).
  const std::uint8_t index_bytes[4] = {
      static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
      static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
  internal::Sha256Context first = salted;
  first.Update(index_bytes, sizeof(index_bytes));
  std::uint32_t inner_hash[8];
  first.FinishWords(inner_hash);
  std::uint32_t u[8];
  internal::FinishHmacSha256(kernel, key, inner_hash, u);

  std::memcpy(t, u, sizeof(u));
  IterateU(kernel, key, u, t, iterations - 1);
  secure_wipe(&first, sizeof(first));
  secure_wipe(inner_hash, sizeof(inner_hash));
  secure_wipe(u, sizeof(u));
}

}  // namespace

bool pbkdf2_hmac_sha256(const std::uint8_t* password, std::size_t password_length,
                        const std::uint8_t* salt, std::size_t salt_length, std::uint32_t iterations,
                        std::uint8_t* out, std::size_t out_length) {
  if (iterations < 1 || static_cast<std::uint64_t>(out_length) > kMaxDerivedKeyLength) {
    return false;
  }
  const internal::Sha256Kernel& kernel = internal::Sha256ActiveKernel();
  // The password's pad states and the salt are hashed once for all blocks.
  internal::HmacSha256Key key = internal::PrepareHmacSha256Key(kernel, password, password_length);
  internal::Sha256Context salted(key.inner, kSha256BlockSize);
  salted.Update(salt, salt_length);

  // At most 2^32 - 1 blocks, so |index| never wraps before the loop ends.
  for (std::uint32_t index = 1; out_length > 0; ++index) {
    std::uint32_t t[8];
    DeriveBlock(kernel, key, salted, index, iterations, t);
    std::uint8_t block[kSha256DigestSize];
    internal::StoreBigEndianWords(t, 8, block);
    const std::size_t take = std::min(out_length, kSha256DigestSize);
    std::memcpy(out, block, take);
    out += take;
    out_length -= take;
    secure_wipe(t, sizeof(t));
    secure_wipe(block, sizeof(block));
  }
  // The password's pad states; the derived key is the caller's to clear.
  secure_wipe(&key, sizeof(key));
  secure_wipe(&salted, sizeof(salted));
  return true;
}

}  // namespace crypto
}  // namespace brevimo
