// The streaming front of SHA-1, SHA-256 and SHA-512: whatever the pieces, the
// compression sees the message and its FIPS 180-4 padding, block by block.
#include "engines/common/hash_block_buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Padded is the padded message of FIPS 180-4, section 5.1, written apart
// from the buffer: the bit 1, the fewest zeros, then the length in bits in
// |length_bytes| big-endian bytes, after |before| bytes hashed earlier.
Bytes Padded(const Bytes& message, std::size_t block, std::size_t length_bytes,
             std::uint64_t before = 0) {
  Bytes padded = message;
  padded.push_back(0x80);
  while ((before + padded.size()) % block != block - length_bytes) padded.push_back(0);
  const std::uint64_t bytes = before + message.size();
  for (std::size_t i = length_bytes; i-- > 0;) {
    // Byte i counted from the end holds bits 8i to 8i + 7 of 8 * bytes.
    const unsigned shift = static_cast<unsigned>(8 * i);
    const std::uint64_t bits_low = bytes << 3;
    const std::uint64_t bits_high = bytes >> 61;
    padded.push_back(static_cast<std::uint8_t>(shift < 64    ? bits_low >> shift
                                               : shift < 128 ? bits_high >> (shift - 64)
                                                             : 0));
  }
  return padded;
}

// Feed hashes |message| in pieces cut at |cuts| and returns every byte the
// compression was given, checking that it was always whole blocks.
template <std::size_t kBlock, std::size_t kLengthBytes>
Bytes Feed(const Bytes& message, std::initializer_list<std::size_t> cuts,
           std::uint64_t before = 0) {
  brevimo::crypto::internal::HashBlockBuffer<kBlock, kLengthBytes> buffer(before);
  Bytes seen;
  auto compress = [&seen](const std::uint8_t* blocks, std::size_t count) {
    EXPECT_GE(count, 1u);
    seen.insert(seen.end(), blocks, blocks + count * kBlock);
  };
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    buffer.Update(message.data() + from, cut - from, compress);
    from = cut;
  }
  buffer.Update(message.data() + from, message.size() - from, compress);
  buffer.Update(nullptr, 0, compress);
  buffer.Finish(compress);
  return seen;
}

template <std::size_t kBlock, std::size_t kLengthBytes>
void CheckEveryLengthAndCut() {
  for (std::size_t length = 0; length <= 2 * kBlock + 1; ++length) {
    Bytes message(length);
    for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const Bytes expected = Padded(message, kBlock, kLengthBytes);
    ASSERT_EQ(expected.size() % kBlock, 0u);
    for (std::size_t first = 0; first <= length; ++first) {
      for (std::size_t second = first; second <= length; second += 5) {
        ASSERT_EQ((Feed<kBlock, kLengthBytes>(message, {first, second})), expected)
            << "length " << length << ", cuts at " << first << ", " << second;
      }
    }
  }
}

TEST(HashBlockBufferTest, SixtyFourByteBlocksWithAnEightByteLength) {
  CheckEveryLengthAndCut<64, 8>();  // SHA-1, SHA-256
}

TEST(HashBlockBufferTest, HundredTwentyEightByteBlocksWithASixteenByteLength) {
  CheckEveryLengthAndCut<128, 16>();  // SHA-512
}

TEST(HashBlockBufferTest, ResumedAfterWholeBlocksCountsThemInTheLength) {
  // HMAC resumes after its 64-byte pad block; the length is the whole
  // message's, though only the tail passes through the buffer.
  const Bytes tail = {'a', 'b', 'c'};
  const Bytes padded = Padded(tail, 64, 8, 64);
  EXPECT_EQ((Feed<64, 8>(tail, {1}, 64)), padded);
  EXPECT_EQ(padded.back(), (64 + 3) * 8 % 256);
}

TEST(HashBlockBufferTest, LengthsPastTwoToTheSixtyOneBytesFillTheHighBits) {
  // A bit count of 67 bits: its top three go to the first half of SHA-512's
  // 16-byte field, and wrap away in the 8-byte one.
  const std::uint64_t before = std::uint64_t{7} << 61;  // a multiple of every block size
  const Bytes tail = {'x'};
  EXPECT_EQ((Feed<128, 16>(tail, {}, before)), Padded(tail, 128, 16, before));
  EXPECT_EQ((Feed<64, 8>(tail, {}, before)), Padded(tail, 64, 8, before));
}

}  // namespace
