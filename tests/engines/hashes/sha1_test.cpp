// SHA-1 and HMAC-SHA-1: the published known answers, and OpenSSL over many
// lengths.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "engines/common/hex.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"

namespace {

using brevimo_test::Bytes;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

namespace crypto = brevimo::crypto;

// The single block of "abc", the 56-byte "448 bits" message (which needs a second block because 56
// + 9 > 64), the 112-byte message and the million-byte run cover one, two and many blocks.
TEST(Sha1Test, Fips180Examples) {
  // FIPS 180-4 examples (NIST CSRC "SHA1.pdf", "SHA_All.pdf") and the
  // one-million-'a' vector; 55 and 56 bytes sit at the padding limit.
  static const struct {
    const char* name;
    std::string message;
    const char* digest;
  } kCases[] = {
      {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {"one million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // Each message is hashed in a single call over a contiguous buffer, so only the one-shot entry
  // point is checked here.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes message = ToBytes(c.message);
    EXPECT_EQ(Hex(crypto::sha1_bytes(message.data(), message.size())), c.digest);
  }
}

TEST(HmacSha1Test, Rfc2202TestCases) {
  // RFC 2202, section 3. Case 5 is truncated to 96 bits; cases 6 and 7 have
  // a key longer than the block, hashed first.
  static const struct {
    const char* name;
    Bytes key;
    std::string message;
    const char* mac;
  } kCases[] = {
      {"case 1", Bytes(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"case 2", ToBytes("Jefe"), "what do ya want for nothing?",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"case 3", Bytes(20, 0xaa), std::string(50, '\xdd'),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"case 4",
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
        0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19},
       std::string(50, '\xcd'),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {"case 5", Bytes(20, 0x0c), "Test With Truncation", "4c1a03424b55e07fe7f27be1"},
      {"case 6", Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"case 7", Bytes(80, 0xaa),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes message = ToBytes(c.message);
    const std::string expected = c.mac;
    const std::string mac =
        Hex(crypto::hmac_sha1_bytes(c.key.data(), c.key.size(), message.data(), message.size()));
    // Only the first expected.size() hex characters are compared. This lets case 5, whose 24
    // characters are 96 bits, share the loop, while the full cases compare all 40 characters.
    EXPECT_EQ(mac.substr(0, expected.size()), expected);
  }
}

TEST(HmacSha1Test, EmptyKeyAndMessage) {
  // The empty key is a block of zeros; the empty message is the inner pad
  // alone. The answer is OpenSSL's.
  EXPECT_EQ(Hex(crypto::hmac_sha1_bytes(nullptr, 0, nullptr, 0)),
            "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
  // A 64-byte zero key pads to the same block as the empty key, so the two MACs must be equal. The
  // digest arrays are compared directly, not as hex.
  const Bytes zeros(64, 0);
  EXPECT_EQ(crypto::hmac_sha1_bytes(zeros.data(), zeros.size(), nullptr, 0),
            crypto::hmac_sha1_bytes(nullptr, 0, nullptr, 0));
}

TEST(Sha1Test, MatchesOpenSslForEveryLengthUpTo300) {
  SKIP_WITHOUT_OPENSSL();
  // With a fixed seed, each length always gets the same message. ASSERT stops at the first length
  // that disagrees, so a single fault is reported once rather than at every later length.
  std::mt19937 random(180);
  for (std::size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(length);
    const Bytes message = RandomBytes(random, length);
    ASSERT_EQ(Hex(crypto::sha1_bytes(message.data(), message.size())),
              brevimo_test::OpenSslSha1Hex(message));
  }
}

TEST(HmacSha1Test, MatchesOpenSslForEveryKeyLengthUpTo200) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(2104);
  for (std::size_t key_length = 0; key_length <= 200; ++key_length) {
    // Key lengths from 0 to 200 fall below, at and above the 64-byte block, so both the
    // zero-padded key and the hashed key are checked. The message length comes from the key
    // length; for example, key 64 gives 2368 % 301 = 261.
    const std::size_t message_length = (key_length * 37) % 301;  // sweeps 0..300
    SCOPED_TRACE(testing::Message() << "key " << key_length << ", message " << message_length);
    const Bytes key = RandomBytes(random, key_length);
    const Bytes message = RandomBytes(random, message_length);
    ASSERT_EQ(Hex(crypto::hmac_sha1_bytes(key.data(), key.size(), message.data(), message.size())),
              brevimo_test::OpenSslHmacSha1Hex(key, message));
  }
}

}  // namespace
