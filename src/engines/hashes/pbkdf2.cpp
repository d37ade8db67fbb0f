// PBKDF2 with HMAC-SHA-256 as the pseudo-random function (RFC 8018, section
// 5.2): the derived key is T(1) || T(2) || ..., cut to the length asked for.
#include <algorithm>
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_context.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace {

// The longest derived key RFC 8018 allows: (2^32 - 1) blocks of hLen bytes.
constexpr std::uint64_t kMaxDerivedKeyLength = 0xffffffffull * kSha256DigestSize;

// Derivation holds what every block of one derived key shares: the
// password's pad states, and the inner hash already fed the inner pad and
// the salt. Both are computed once and cleared at the end.
class Derivation {
 public:
  Derivation(const std::uint8_t* password, std::size_t password_length, const std::uint8_t* salt,
             std::size_t salt_length)
      : kernel_(internal::Sha256ActiveKernel()),
        chains_(internal::Sha256ActiveChainsKernel()),
        key_(internal::PrepareHmacSha256Key(kernel_, password, password_length)),
        salted_(key_.inner, kSha256BlockSize) {
    salted_.Update(salt, salt_length);
  }
  ~Derivation() {
    secure_wipe(&key_, sizeof(key_));
    secure_wipe(&salted_, sizeof(salted_));
  }
  Derivation(const Derivation&) = delete;
  Derivation& operator=(const Derivation&) = delete;

  // ParallelBlocks is how many blocks Blocks derives at once.
  std::size_t ParallelBlocks() const { return chains_.lanes; }

  // Blocks writes T(first), T(first + 1), ..., |count| blocks of
  // U1 ^ U2 ^ ... ^ U(iterations), as 32 big-endian bytes each, to |out|.
  // Each block is a chain of its own, so the chains run side by side in the
  // lanes of the multi-buffer kernel of the path in use: on the SHA
  // extensions, two blocks take little longer than one.
  // REQUIRES: iterations >= 1, 1 <= count <= ParallelBlocks().
  void Blocks(std::uint32_t first, std::size_t count, std::uint64_t iterations,
              std::uint8_t* out) const {
    if (count == 1) return Block(first, iterations, out);
    internal::Sha256LaneWords u = {};
    internal::Sha256LaneWords t = {};
    for (std::size_t lane = 0; lane < count; ++lane) {
      std::uint32_t first_u[8];
      FirstU(first + static_cast<std::uint32_t>(lane), first_u);
      for (std::size_t j = 0; j < 8; ++j) u.word[j][lane] = t.word[j][lane] = first_u[j];
      secure_wipe(first_u, sizeof(first_u));
    }
    if (iterations > 1) chains_.pbkdf2_iterations_lanes(key_, u, t, count, iterations - 1);
    for (std::size_t lane = 0; lane < count; ++lane) {
      std::uint32_t block[8];
      for (std::size_t j = 0; j < 8; ++j) block[j] = t.word[j][lane];
      internal::StoreBigEndianWords(block, 8, out + lane * kSha256DigestSize);
      secure_wipe(block, sizeof(block));
    }
    secure_wipe(&u, sizeof(u));
    secure_wipe(&t, sizeof(t));
  }

  // Block writes T(index) = U1 ^ U2 ^ ... ^ U(iterations) as 32 big-endian
  // bytes. REQUIRES: iterations >= 1.
  void Block(std::uint32_t index, std::uint64_t iterations, std::uint8_t out[32]) const {
    std::uint32_t u[8];
    FirstU(index, u);
    // Every later U is an HMAC of the 32-byte U before it: two compressions
    // on padding laid out once, which the kernel runs in one loop.
    std::uint32_t t[8];
    std::memcpy(t, u, sizeof(t));
    if (iterations > 1) kernel_.pbkdf2_iterations(key_, u, t, iterations - 1);
    internal::StoreBigEndianWords(t, 8, out);
    // Every intermediate value (the kernels clear their own blocks).
    secure_wipe(u, sizeof(u));
    secure_wipe(t, sizeof(t));
  }

 private:
  // FirstU computes U1 = HMAC(P, S || INT(index)).
  void FirstU(std::uint32_t index, std::uint32_t u[8]) const {
    const std::uint8_t index_bytes[4] = {
        static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
        static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
    internal::Sha256Context first = salted_;
    first.Update(index_bytes, sizeof(index_bytes));
    std::uint32_t inner_hash[8];
    first.FinishWords(inner_hash);
    internal::FinishHmacSha256(kernel_, key_, inner_hash, u);
    secure_wipe(&first, sizeof(first));
    secure_wipe(inner_hash, sizeof(inner_hash));
  }

  const internal::Sha256Kernel& kernel_;
  const internal::Sha256MultiKernel& chains_;
  internal::HmacSha256Key key_;
  internal::Sha256Context salted_;
};

}  // namespace

Sha256Digest pbkdf2_hmac_sha256(const std::uint8_t* password, std::size_t password_length,
                                const std::uint8_t* salt, std::size_t salt_length,
                                std::int64_t iterations) {
  // Counts below 1, which RFC 8018 does not allow, act as 1. The derived key
  // itself is the caller's to clear.
  Sha256Digest derived;
  Derivation(password, password_length, salt, salt_length)
      .Block(1, iterations > 1 ? static_cast<std::uint64_t>(iterations) : 1, derived.data());
  return derived;
}

bool pbkdf2_hmac_sha256(const std::uint8_t* password, std::size_t password_length,
                        const std::uint8_t* salt, std::size_t salt_length, std::uint32_t iterations,
                        std::uint8_t* out, std::size_t out_length) {
  if (iterations < 1 || static_cast<std::uint64_t>(out_length) > kMaxDerivedKeyLength) {
    return false;
  }
  const Derivation derivation(password, password_length, salt, salt_length);
  // At most 2^32 - 1 blocks, so |index| never wraps before the loop ends.
  std::uint8_t blocks[internal::kSha256MaxLanes * kSha256DigestSize];
  for (std::uint32_t index = 1; out_length > 0;) {
    const std::size_t wanted =
        out_length / kSha256DigestSize + (out_length % kSha256DigestSize != 0 ? 1 : 0);
    const std::size_t count = std::min(wanted, derivation.ParallelBlocks());
    derivation.Blocks(index, count, iterations, blocks);
    const std::size_t take = std::min(out_length, count * kSha256DigestSize);
    std::memcpy(out, blocks, take);
    out += take;
    out_length -= take;
    index += static_cast<std::uint32_t>(count);
  }
  secure_wipe(blocks, sizeof(blocks));
  return true;
}

}  // namespace crypto
}  // namespace brevimo
