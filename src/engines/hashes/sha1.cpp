// SHA-1 (FIPS 180-4, section 6.1) and HMAC-SHA-1 (RFC 2104), portable code
// only. The standard one-time codes MAC eight bytes at a time, so speed does
// not matter here; clarity does.
#include <algorithm>
#include <cstring>

#include "brevimo/crypto.h"
#include "hashes/fips180_functions.h"
#include "hashes/hmac_construction.h"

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
using internal::fips180::StoreBigEndian64;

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
    // Avoid arithmetic on a null pointer with an empty message.
    if (length == 0) return;
    length_ += length;
    while (length > 0) {
      const std::size_t take = std::min(length, kSha1BlockSize - buffered_);
      std::memcpy(buffer_ + buffered_, data, take);
      buffered_ += take;
      data += take;
      length -= take;
      if (buffered_ == kSha1BlockSize) {
        CompressBlock(state_, buffer_);
        buffered_ = 0;
      }
    }
  }

  // Finish pads the message (FIPS 180-4, section 5.1.1, as for SHA-256) and
  // returns the digest. The context must not be used after.
  Sha1Digest Finish() {
    const std::uint64_t bit_length = length_ << 3;  // lengths wrap modulo 2^64
    buffer_[buffered_++] = 0x80;
    if (buffered_ > 56) {
      std::memset(buffer_ + buffered_, 0, kSha1BlockSize - buffered_);
      CompressBlock(state_, buffer_);
      buffered_ = 0;
    }
    std::memset(buffer_ + buffered_, 0, 56 - buffered_);
    StoreBigEndian64(bit_length, buffer_ + 56);
    CompressBlock(state_, buffer_);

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
  std::uint32_t state_[5];
  std::uint8_t buffer_[kSha1BlockSize];
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes hashed so far, modulo 2^64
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
