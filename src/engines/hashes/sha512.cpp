// SHA-512 (FIPS 180-4, section 6.4) and HMAC-SHA-512 (RFC 2104), portable
// code only. The standard one-time codes MAC eight bytes at a time, so speed
// does not matter here; clarity does.
#include <cstdint>
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/common/fips180_functions.h"
#include "engines/common/hash_block_buffer.h"
#include "engines/hashes/hmac_construction.h"

namespace brevimo {
namespace crypto {
namespace {

// The initial hash value H(0). See FIPS 180-4, section 5.3.5.
constexpr std::uint64_t kSha512InitialHash[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// The round constants K(0) to K(79). See FIPS 180-4, section 4.2.3.
constexpr std::uint64_t kSha512RoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

using internal::fips180::Rotr;
using internal::fips180::StoreBigEndian64;

// The functions of FIPS 180-4, section 4.1.3.
struct Sha512Functions {
  static std::uint64_t BigSigma0(std::uint64_t x) {
    return Rotr<28>(x) ^ Rotr<34>(x) ^ Rotr<39>(x);
  }
  static std::uint64_t BigSigma1(std::uint64_t x) {
    return Rotr<14>(x) ^ Rotr<18>(x) ^ Rotr<41>(x);
  }
  static std::uint64_t SmallSigma0(std::uint64_t x) { return Rotr<1>(x) ^ Rotr<8>(x) ^ (x >> 7); }
  static std::uint64_t SmallSigma1(std::uint64_t x) { return Rotr<19>(x) ^ Rotr<61>(x) ^ (x >> 6); }
};

// CompressBlock is FIPS 180-4, section 6.4.2, steps 1 to 4, for one block.
void CompressBlock(std::uint64_t state[8], const std::uint8_t block[kSha512BlockSize]) {
  std::uint64_t w[80];
  for (std::size_t t = 0; t < 16; ++t) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word = (word << 8) | block[8 * t + i];
    w[t] = word;
  }
  using F = Sha512Functions;
  for (std::size_t t = 16; t < 80; ++t) {
    w[t] = F::SmallSigma1(w[t - 2]) + w[t - 7] + F::SmallSigma0(w[t - 15]) + w[t - 16];
  }
  internal::fips180::Sha2Rounds<F>(state, w, kSha512RoundConstants);
  secure_wipe(w, sizeof(w));  // the schedule holds the message: a key in HMAC
}

// Sha512Context hashes a message given in pieces, as HMAC needs: the pad
// block, then the message.
class Sha512Context {
 public:
  static constexpr std::size_t kBlockSize = kSha512BlockSize;

  Sha512Context() { std::memcpy(state_, kSha512InitialHash, sizeof(state_)); }

  void Update(const std::uint8_t* data, std::size_t length) {
    blocks_.Update(data, length, [this](const std::uint8_t* blocks, std::size_t count) {
      CompressBlocks(blocks, count);
    });
  }

  // Finish pads the message (FIPS 180-4, section 5.1.2: the length in bits
  // is a 128-bit big-endian number) and returns the digest. The context must
  // not be used after.
  Sha512Digest Finish() {
    blocks_.Finish(
        [this](const std::uint8_t* blocks, std::size_t count) { CompressBlocks(blocks, count); });
    Sha512Digest digest;
    for (std::size_t i = 0; i < 8; ++i) StoreBigEndian64(state_[i], digest.data() + 8 * i);
    return digest;
  }

 private:
  void CompressBlocks(const std::uint8_t* blocks, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) CompressBlock(state_, blocks + i * kSha512BlockSize);
  }

  std::uint64_t state_[8];
  internal::HashBlockBuffer<kSha512BlockSize, 16> blocks_;
};

}  // namespace

Sha512Digest sha512_bytes(const std::uint8_t* data, std::size_t length) {
  Sha512Context context;
  context.Update(data, length);
  const Sha512Digest digest = context.Finish();
  secure_wipe(&context, sizeof(context));  // the buffer holds the message's end
  return digest;
}

Sha512Digest hmac_sha512_bytes(const std::uint8_t* key, std::size_t key_length,
                               const std::uint8_t* message, std::size_t message_length) {
  return internal::HmacOf<Sha512Context>(key, key_length, message, message_length);
}

}  // namespace crypto
}  // namespace brevimo
