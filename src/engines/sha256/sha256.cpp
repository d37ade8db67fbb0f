// SHA-256 (FIPS 180-4): the portable compression function, the incremental
// hasher and the one-call digest.
#include <cstring>

#include "brevimo/crypto.h"
#include "engines/common/fips180_functions.h"
#include "engines/sha256/sha256_context.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {

namespace {

using internal::fips180::Rotr;
using internal::fips180::StoreBigEndian64;

// The functions of FIPS 180-4, section 4.1.2.
struct Sha256Functions {
  static std::uint32_t BigSigma0(std::uint32_t x) { return Rotr<2>(x) ^ Rotr<13>(x) ^ Rotr<22>(x); }
  static std::uint32_t BigSigma1(std::uint32_t x) { return Rotr<6>(x) ^ Rotr<11>(x) ^ Rotr<25>(x); }
  static std::uint32_t SmallSigma0(std::uint32_t x) { return Rotr<7>(x) ^ Rotr<18>(x) ^ (x >> 3); }
  static std::uint32_t SmallSigma1(std::uint32_t x) {
    return Rotr<17>(x) ^ Rotr<19>(x) ^ (x >> 10);
  }
};

inline std::uint32_t LoadBigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// The message schedule W(0) to W(63) of one block. It holds the message (a
// key, in HMAC), so whoever fills one wipes it when done: once per call, not
// once per block, as each block overwrites the one before.
using Schedule = std::uint32_t[64];

// CompressBlock is FIPS 180-4, section 6.2.2, steps 1 to 4, for one block
// whose message words are already in w[0] to w[15].
void CompressBlock(std::uint32_t state[8], Schedule& w) {
  using F = Sha256Functions;
  for (int t = 16; t < 64; ++t) {
    w[t] = F::SmallSigma1(w[t - 2]) + w[t - 7] + F::SmallSigma0(w[t - 15]) + w[t - 16];
  }
  internal::fips180::Sha2Rounds<F>(state, w, K);
}

void PortableCompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
  Schedule w;
  for (std::size_t i = 0; i < count; ++i, blocks += kSha256BlockSize) {
    for (std::size_t t = 0; t < 16; ++t) w[t] = LoadBigEndian32(blocks + 4 * t);
    CompressBlock(state, w);
  }
  secure_wipe(w, sizeof(w));
}

// CompressWords compresses the decoded block |words| into |in|, giving
// |out|, with the caller's schedule |w|. |words| is copied before the state
// is written, and the state is a local copy, so |out| may alias either input.
void CompressWords(const std::uint32_t in[8], const std::uint32_t words[16], std::uint32_t out[8],
                   Schedule& w) {
  std::uint32_t state[8];
  std::memcpy(state, in, sizeof(state));
  std::memcpy(w, words, 16 * sizeof(std::uint32_t));
  CompressBlock(state, w);
  std::memcpy(out, state, sizeof(state));
}

void PortableCompressWords(const std::uint32_t in[8], const std::uint32_t words[16],
                           std::uint32_t out[8]) {
  Schedule w;
  CompressWords(in, words, out, w);
  secure_wipe(w, sizeof(w));
}

// The 32-byte message of every PBKDF2 HMAC after the first fills half a
// block; the rest is its padding for a 64-byte pad plus 32 bytes (FIPS 180-4,
// section 5.1.1): 0x80, zeros, and the length of 768 bits. Each compression
// writes its digest straight into the first half of the block the next one
// reads, so the padding is laid out once for the whole derivation.
void PortablePbkdf2Iterations(const internal::HmacSha256Key& key, std::uint32_t u[8],
                              std::uint32_t t[8], std::uint64_t count) {
  std::uint32_t inner_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, internal::kPbkdf2MessageBits};
  std::uint32_t outer_block[16] = {0,          0, 0, 0, 0, 0, 0, 0,
                                   0x80000000, 0, 0, 0, 0, 0, 0, internal::kPbkdf2MessageBits};
  Schedule w;
  std::memcpy(inner_block, u, 8 * sizeof(std::uint32_t));
  for (std::uint64_t i = 0; i < count; ++i) {
    CompressWords(key.inner, inner_block, outer_block, w);  // inner hash of U
    CompressWords(key.outer, outer_block, inner_block, w);  // the next U
    for (int j = 0; j < 8; ++j) t[j] ^= inner_block[j];
  }
  std::memcpy(u, inner_block, 8 * sizeof(std::uint32_t));
  secure_wipe(inner_block, sizeof(inner_block));
  secure_wipe(outer_block, sizeof(outer_block));
  secure_wipe(w, sizeof(w));
}

}  // namespace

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
    : kernel_(Sha256ActiveKernel()), blocks_(bytes_so_far) {
  std::memcpy(state_, state, sizeof(state_));
}

void Sha256Context::Update(const std::uint8_t* data, std::size_t length) {
  blocks_.Update(data, length, [this](const std::uint8_t* blocks, std::size_t count) {
    kernel_.compress_blocks(state_, blocks, count);
  });
}

void Sha256Context::FinishWords(std::uint32_t digest[8]) {
  blocks_.Finish([this](const std::uint8_t* blocks, std::size_t count) {
    kernel_.compress_blocks(state_, blocks, count);
  });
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
  StoreBigEndian64(bit_length, tail + tail_blocks * kSha256BlockSize - 8);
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
