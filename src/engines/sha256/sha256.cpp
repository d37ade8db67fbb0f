// SHA-256 (FIPS 180-4): the portable compression function, the incremental
// hasher and the one-call digest.
#include <algorithm>
#include <cstring>

#include "brevimo/crypto.h"
#include "sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {

// The functions of FIPS 180-4, section 4.1.2. sig0/sig1 are the upper-case
// Sigma functions of the rounds; theta0/theta1 the lower-case sigma functions
// of the message schedule.
static inline std::uint32_t rotr(std::uint32_t x, unsigned n) {
  n &= 31u;
  return (x >> n) | (x << ((32u - n) & 31u));  // no shift by 32 when n is 0
}

static inline std::uint32_t choose(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) ^ (~x & z);
}

static inline std::uint32_t majority(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) ^ (x & z) ^ (y & z);
}

static inline std::uint32_t sig0(std::uint32_t x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }

static inline std::uint32_t sig1(std::uint32_t x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }

static inline std::uint32_t theta0(std::uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }

static inline std::uint32_t theta1(std::uint32_t x) {
  return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10);
}

static inline std::uint32_t LoadBigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// CompressBlock is FIPS 180-4, section 6.2.2, steps 1 to 4, for one block
// whose message words are already decoded.
static void CompressBlock(std::uint32_t state[8], const std::uint32_t words[16]) {
  std::uint32_t w[64];
  for (int t = 0; t < 16; ++t) w[t] = words[t];
  for (int t = 16; t < 64; ++t) {
    w[t] = theta1(w[t - 2]) + w[t - 7] + theta0(w[t - 15]) + w[t - 16];
  }

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int t = 0; t < 64; ++t) {
    const std::uint32_t t1 = h + sig1(e) + choose(e, f, g) + K[t] + w[t];
    const std::uint32_t t2 = sig0(a) + majority(a, b, c);
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

static void PortableCompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks,
                                   std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, blocks += kSha256BlockSize) {
    std::uint32_t words[16];
    for (std::size_t t = 0; t < 16; ++t) words[t] = LoadBigEndian32(blocks + 4 * t);
    CompressBlock(state, words);
  }
}

static void PortableCompressWords(const std::uint32_t in[8], const std::uint32_t words[16],
                                  std::uint32_t out[8]) {
  // CompressBlock copies |words| before writing the state, and the state is
  // a local copy, so |out| may alias either input.
  std::uint32_t state[8];
  std::memcpy(state, in, sizeof(state));
  CompressBlock(state, words);
  std::memcpy(out, state, sizeof(state));
}

// The 32-byte message of every PBKDF2 HMAC after the first fills half a
// block; the rest is its padding for a 64-byte pad plus 32 bytes (FIPS 180-4,
// section 5.1.1): 0x80, zeros, and the length of 768 bits. Each compression
// writes its digest straight into the first half of the block the next one
// reads, so the padding is laid out once for the whole derivation.
static void PortablePbkdf2Iterations(const internal::HmacSha256Key& key, std::uint32_t u[8],
                                     std::uint32_t t[8], std::uint64_t count) {
  constexpr std::uint32_t kLengthBits = (64 + 32) * 8;
  std::uint32_t inner_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, kLengthBits};
  std::uint32_t outer_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, kLengthBits};
  std::memcpy(inner_block, u, 8 * sizeof(std::uint32_t));
  for (std::uint64_t i = 0; i < count; ++i) {
    PortableCompressWords(key.inner, inner_block, outer_block);  // inner hash of U
    PortableCompressWords(key.outer, outer_block, inner_block);  // the next U
    for (int j = 0; j < 8; ++j) t[j] ^= inner_block[j];
  }
  std::memcpy(u, inner_block, 8 * sizeof(std::uint32_t));
  secure_wipe(inner_block, sizeof(inner_block));
  secure_wipe(outer_block, sizeof(outer_block));
}

namespace internal {

const Sha256Kernel kSha256PortableKernel = {PortableCompressBlocks, PortableCompressWords,
                                            PortablePbkdf2Iterations};

void StoreBigEndianWords(const std::uint32_t* words, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i, out += 4) {
    out[0] = static_cast<std::uint8_t>(words[i] >> 24);
    out[1] = static_cast<std::uint8_t>(words[i] >> 16);
    out[2] = static_cast<std::uint8_t>(words[i] >> 8);
    out[3] = static_cast<std::uint8_t>(words[i]);
  }
}

Sha256Context::Sha256Context() : kernel_(Sha256ActiveKernel()) {
  std::memcpy(state_, kSha256InitialHash, sizeof(state_));
}

Sha256Context::Sha256Context(const std::uint32_t state[8], std::uint64_t bytes_so_far)
    : kernel_(Sha256ActiveKernel()), length_(bytes_so_far) {
  std::memcpy(state_, state, sizeof(state_));
}

void Sha256Context::Update(const std::uint8_t* data, std::size_t length) {
  // Avoid arithmetic on a null pointer with an empty message.
  if (length == 0) return;
  length_ += length;

  if (buffered_ > 0) {
    const std::size_t take = std::min(length, kSha256BlockSize - buffered_);
    std::memcpy(buffer_ + buffered_, data, take);
    buffered_ += take;
    data += take;
    length -= take;
    if (buffered_ < kSha256BlockSize) return;
    kernel_.compress_blocks(state_, buffer_, 1);
    buffered_ = 0;
  }

  const std::size_t whole = length / kSha256BlockSize;
  if (whole > 0) {
    kernel_.compress_blocks(state_, data, whole);
    data += whole * kSha256BlockSize;
    length -= whole * kSha256BlockSize;
  }
  if (length > 0) {
    std::memcpy(buffer_, data, length);
    buffered_ = length;
  }
}

void Sha256Context::FinishWords(std::uint32_t digest[8]) {
  // Append the bit 1, zeros up to 56 bytes modulo 64, then the length in
  // bits as a 64-bit big-endian integer. See FIPS 180-4, section 5.1.1.
  const std::uint64_t bit_length = length_ << 3;  // lengths wrap modulo 2^64
  buffer_[buffered_++] = 0x80;
  if (buffered_ > 56) {
    std::memset(buffer_ + buffered_, 0, kSha256BlockSize - buffered_);
    kernel_.compress_blocks(state_, buffer_, 1);
    buffered_ = 0;
  }
  std::memset(buffer_ + buffered_, 0, 56 - buffered_);
  for (int i = 0; i < 8; ++i) {
    buffer_[56 + i] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  }
  kernel_.compress_blocks(state_, buffer_, 1);
  buffered_ = 0;
  std::memcpy(digest, state_, sizeof(state_));
}

void Sha256HashToEnd(const Sha256Kernel& kernel, std::uint32_t state[8], std::uint64_t bytes_before,
                     const std::uint8_t* data, std::size_t length) {
  // The tail: the bytes after the last whole block, and that block too when
  // the padding would otherwise fit beside the tail in one block alone.
  std::size_t kept = length % kSha256BlockSize;
  if (kept < 56 && length >= kSha256BlockSize) kept += kSha256BlockSize;
  const std::size_t whole = (length - kept) / kSha256BlockSize;
  if (whole > 0) kernel.compress_blocks(state, data, whole);

  // Append the bit 1, zeros up to 56 bytes modulo 64, then the length in
  // bits as a 64-bit big-endian integer (lengths wrap modulo 2^64).
  std::uint8_t tail[2 * kSha256BlockSize] = {};
  if (kept > 0) std::memcpy(tail, data + (length - kept), kept);
  tail[kept] = 0x80;
  const std::size_t tail_blocks = kept < 56 ? 1 : 2;
  const std::uint64_t bit_length = (bytes_before + length) << 3;
  std::uint8_t* length_field = tail + tail_blocks * kSha256BlockSize - 8;
  for (int i = 0; i < 8; ++i) {
    length_field[i] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  }
  kernel.compress_blocks(state, tail, tail_blocks);
  secure_wipe(tail, sizeof(tail));  // the message's last bytes
}

void Sha256Context::Finish(std::uint8_t digest[32]) {
  std::uint32_t words[8];
  FinishWords(words);
  StoreBigEndianWords(words, 8, digest);
}

}  // namespace internal

Sha256Digest sha256_bytes(const std::uint8_t* data, std::size_t length) {
  std::uint32_t state[8];
  std::memcpy(state, kSha256InitialHash, sizeof(state));
  internal::Sha256HashToEnd(internal::Sha256ActiveKernel(), state, 0, data, length);
  Sha256Digest digest;
  internal::StoreBigEndianWords(state, 8, digest.data());
  return digest;
}

}  // namespace crypto
}  // namespace brevimo
