// SHA-1 (FIPS 180-4, section 6.1) and HMAC-SHA-1 (RFC 2104), portable code
// only. The standard one-time codes MAC eight bytes at a time, so speed does
// not matter here; clarity does.
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/common/fips180_functions.h"
#include "engines/common/hash_block_buffer.h"
#include "engines/hashes/hmac_construction.h"

namespace brevimo {
namespace crypto {
namespace {

// The initial hash value H(0). See FIPS 180-4, section 5.3.1.
constexpr std::uint32_t kSha1InitialHash[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                               0xc3d2e1f0};

// The round constants of the four groups of 20 rounds. See FIPS 180-4,
// section 4.2.1.
constexpr std::uint32_t kSha1RoundConstants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

using internal::fips180::Ch;
using internal::fips180::Maj;
using internal::fips180::Parity;
using internal::fips180::Rotl;

// The round function f(t) of FIPS 180-4, section 4.1.1: Ch, Parity, Maj,
// Parity for the four groups of rounds.
inline std::uint32_t RoundFunction(int t, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if (t < 20) return Ch(x, y, z);
  if (t < 40 || t >= 60) return Parity(x, y, z);
  return Maj(x, y, z);
}

// CompressBlock is FIPS 180-4, section 6.1.2, steps 1 to 4, for one block.
void CompressBlock(std::uint32_t state[5], const std::uint8_t block[kSha1BlockSize]) {
  std::uint32_t w[80];
  for (std::size_t t = 0; t < 16; ++t) {
    const std::uint8_t* p = block + 4 * t;
    w[t] = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  }
  for (int t = 16; t < 80; ++t) w[t] = Rotl<1>(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16]);

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    const std::uint32_t temp =
        Rotl<5>(a) + RoundFunction(t, b, c, d) + e + kSha1RoundConstants[t / 20] + w[t];
    e = d;
    d = c;
    c = Rotl<30>(b);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  secure_wipe(w, sizeof(w));  // the schedule holds the message: a key in HMAC
}

// Sha1Context hashes a message given in pieces, as HMAC needs: the pad
// block, then the message.
class Sha1Context {
 public:
  static constexpr std::size_t kBlockSize = kSha1BlockSize;

  Sha1Context() { std::memcpy(state_, kSha1InitialHash, sizeof(state_)); }

  void Update(const std::uint8_t* data, std::size_t length) {
    blocks_.Update(data, length, [this](const std::uint8_t* blocks, std::size_t count) {
      CompressBlocks(blocks, count);
    });
  }

  // Finish pads the message (FIPS 180-4, section 5.1.1) and returns the
  // digest. The context must not be used after.
  Sha1Digest Finish() {
    blocks_.Finish(
        [this](const std::uint8_t* blocks, std::size_t count) { CompressBlocks(blocks, count); });
    Sha1Digest digest;
    for (std::size_t i = 0; i < 5; ++i) {
      digest[4 * i] = static_cast<std::uint8_t>(state_[i] >> 24);
      digest[4 * i + 1] = static_cast<std::uint8_t>(state_[i] >> 16);
      digest[4 * i + 2] = static_cast<std::uint8_t>(state_[i] >> 8);
      digest[4 * i + 3] = static_cast<std::uint8_t>(state_[i]);
    }
    return digest;
  }

 private:
  void CompressBlocks(const std::uint8_t* blocks, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) CompressBlock(state_, blocks + i * kSha1BlockSize);
  }

  std::uint32_t state_[5];
  internal::HashBlockBuffer<kSha1BlockSize, 8> blocks_;
};

}  // namespace

Sha1Digest sha1_bytes(const std::uint8_t* data, std::size_t length) {
  Sha1Context context;
  context.Update(data, length);
  const Sha1Digest digest = context.Finish();
  secure_wipe(&context, sizeof(context));  // the buffer holds the message's end
  return digest;
}

Sha1Digest hmac_sha1_bytes(const std::uint8_t* key, std::size_t key_length,
                           const std::uint8_t* message, std::size_t message_length) {
  return internal::HmacOf<Sha1Context>(key, key_length, message, message_length);
}

}  // namespace crypto
}  // namespace brevimo
