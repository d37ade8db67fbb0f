// The streaming front that SHA-1, SHA-256 and SHA-512 share: a message given
// in pieces, cut into whole blocks for the compression, and its padding.
#ifndef BREVIMO_ENGINES_COMMON_HASH_BLOCK_BUFFER_H_
#define BREVIMO_ENGINES_COMMON_HASH_BLOCK_BUFFER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/common/fips180_functions.h"

namespace brevimo {
namespace crypto {
namespace internal {

// HashBlockBuffer keeps the partial block of a message given in pieces, and
// its length, for a hash of |kBlockSize|-byte blocks whose padding ends in
// the message length in bits as a |kLengthFieldBytes|-byte big-endian number
// (FIPS 180-4, section 5.1: 8 bytes for SHA-1 and SHA-256, 16 for SHA-512).
// Whole blocks go to the compression straight from the caller's memory;
// only a partial block is copied. Plain data: copying one copies the message
// so far, and whoever held a secret in one wipes it.
template <std::size_t kBlockSize, std::size_t kLengthFieldBytes>
class HashBlockBuffer {
  static_assert(kLengthFieldBytes == 8 || kLengthFieldBytes == 16, "FIPS 180-4 lengths");

 public:
  HashBlockBuffer() = default;

  // Resumes after |bytes_so_far| bytes of a message, already compressed.
  // REQUIRES: bytes_so_far is a multiple of kBlockSize.
  explicit HashBlockBuffer(std::uint64_t bytes_so_far) : length_(bytes_so_far) {}

  // Update appends |length| bytes and calls |compress|(blocks, count) for
  // each run of whole blocks. |data| may be null when |length| is 0.
  template <typename Compress>
  void Update(const std::uint8_t* data, std::size_t length, Compress&& compress) {
    // Avoid arithmetic on a null pointer with an empty message.
    if (length == 0) return;
    length_ += length;  // lengths wrap modulo 2^64

    if (buffered_ > 0) {
      const std::size_t take = std::min(length, kBlockSize - buffered_);
      std::memcpy(buffer_ + buffered_, data, take);
      buffered_ += take;
      data += take;
      length -= take;
      if (buffered_ < kBlockSize) return;
      compress(static_cast<const std::uint8_t*>(buffer_), std::size_t{1});
      buffered_ = 0;
    }

    const std::size_t whole = length / kBlockSize;
    if (whole > 0) {
      compress(data, whole);
      data += whole * kBlockSize;
      length -= whole * kBlockSize;
    }
    if (length > 0) {
      std::memcpy(buffer_, data, length);
      buffered_ = length;
    }
  }

  // Finish pads the message (the bit 1, zeros, then its length in bits) and
  // calls |compress| for the last one or two blocks. Nothing may be added
  // after.
  template <typename Compress>
  void Finish(Compress&& compress) {
    constexpr std::size_t kLengthAt = kBlockSize - kLengthFieldBytes;
    buffer_[buffered_++] = 0x80;
    if (buffered_ > kLengthAt) {
      std::memset(buffer_ + buffered_, 0, kBlockSize - buffered_);
      compress(static_cast<const std::uint8_t*>(buffer_), std::size_t{1});
      buffered_ = 0;
    }
    std::memset(buffer_ + buffered_, 0, kBlockSize - 8 - buffered_);
    // The byte count wraps modulo 2^64, so the bit count has 67 bits; a
    // 16-byte field takes the top three in its first half.
    if constexpr (kLengthFieldBytes == 16) {
      fips180::StoreBigEndian64(length_ >> 61, buffer_ + kBlockSize - 16);
    }
    fips180::StoreBigEndian64(length_ << 3, buffer_ + kBlockSize - 8);
    compress(static_cast<const std::uint8_t*>(buffer_), std::size_t{1});
    buffered_ = 0;
  }

 private:
  std::uint8_t buffer_[kBlockSize];
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes so far, modulo 2^64
};

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_HASH_BLOCK_BUFFER_H_
