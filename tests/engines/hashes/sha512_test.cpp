// SHA-512 and HMAC-SHA-512: the published known answers, and OpenSSL over
// every length across the padding limits.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"

namespace {

using brevimo_test::Bytes;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

namespace crypto = brevimo::crypto;

// The 112-byte "896 bits" message is one byte past SHA-512's one-block limit. Padding needs at
// least 17 bytes (0x80 and a 16-byte length), and 112 + 17 = 129 > 128, so the message takes two
// blocks.
TEST(Sha512Test, Fips180Examples) {
  // FIPS 180-4 examples (NIST CSRC "SHA512.pdf", "SHA_All.pdf"), the empty
  // message and the one-million-'a' vector.
  static const struct {
    const char* name;
    std::string message;
    const char* digest;
  } kCases[] = {
      {"empty", "",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
       "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {"one million a", std::string(1000000, 'a'),
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
       "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes message = ToBytes(c.message);
    EXPECT_EQ(Hex(crypto::sha512_bytes(message.data(), message.size())), c.digest);
  }
}

TEST(HmacSha512Test, Rfc4231TestCases) {
  // RFC 4231, section 4. Case 5 is truncated to 128 bits; cases 6 and 7
  // have a key longer than the 128-byte block, hashed first.
  Bytes key4;
  // key4 holds the bytes 1 to 25 in order, built here at run time. For that reason kCases below is
  // an ordinary local array rather than a static one, since it copies key4.
  for (std::uint8_t i = 1; i <= 25; ++i) key4.push_back(i);
  static const std::string kLargeKeyData =
      "This is a test using a larger than block-size key and a larger than block-size data. The "
      "key needs to be hashed before being used by the HMAC algorithm.";
  const struct {
    const char* name;
    Bytes key;
    std::string message;
    const char* mac;
  } kCases[] = {
      {"case 1", Bytes(20, 0x0b), "Hi There",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
      {"case 2", ToBytes("Jefe"), "what do ya want for nothing?",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
       "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {"case 3", Bytes(20, 0xaa), std::string(50, '\xdd'),
       "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
       "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
      {"case 4", key4, std::string(50, '\xcd'),
       "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
       "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
      {"case 5", Bytes(20, 0x0c), "Test With Truncation", "415fad6271580a531d4179bc891d87a6"},
      {"case 6", Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
       "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
      {"case 7", Bytes(131, 0xaa), kLargeKeyData,
       "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
       "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes message = ToBytes(c.message);
    const std::string mac =
        Hex(crypto::hmac_sha512_bytes(c.key.data(), c.key.size(), message.data(), message.size()));
    const std::string expected = c.mac;
    // Comparing only a prefix lets case 5, truncated to 32 hex characters (128 bits), share the
    // loop. The full cases compare all 128 characters.
    EXPECT_EQ(mac.substr(0, expected.size()), expected);
  }
  // The empty key is a block of zeros, the empty message the inner pad alone.
  EXPECT_EQ(Hex(crypto::hmac_sha512_bytes(nullptr, 0, nullptr, 0)),
            "b936cee86c9f87aa5d3c6f2e84cb5a4239a5fe50480a6ec66b70ab5b1f4ac673"
            "0c6c515421b327ec1d69402e53dfb49ad7381eb067b338fd7b0cb22247225d47");
}

// Lengths up to 400 reach past three 128-byte blocks (384 bytes), so both of the padding limits
// named below are crossed.
TEST(Sha512Test, MatchesOpenSslForEveryLengthUpTo400) {
  // 111 and 112 bytes sit at the padding limit of one block, 239 and 240 at
  // that of two.
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(512);
  // Every length gets fresh random bytes from the fixed-seed generator, so a failure can be
  // reproduced exactly. ASSERT stops at the first length that differs from OpenSSL.
  for (std::size_t length = 0; length <= 400; ++length) {
    SCOPED_TRACE(length);
    const Bytes message = RandomBytes(random, length);
    ASSERT_EQ(Hex(crypto::sha512_bytes(message.data(), message.size())),
              brevimo_test::OpenSslSha512Hex(message));
  }
}

TEST(HmacSha512Test, MatchesOpenSslForEveryKeyLengthUpTo300) {
  // Keys up to, at and past the 128-byte block.
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(4231);
  // Keys longer than 128 bytes must first be hashed to a 64-byte digest and then padded with
  // zeros. Shorter keys are padded directly, so this loop covers both paths and the exact 128-byte
  // key.
  for (std::size_t key_length = 0; key_length <= 300; ++key_length) {
    // The modulus 401 keeps messages between 0 and 400 bytes. For example, key 11 gives 407 - 401
    // = 6, and key 128 gives 4736 - 4411 = 325.
    const std::size_t message_length = (key_length * 37) % 401;
    SCOPED_TRACE(testing::Message() << "key " << key_length << ", message " << message_length);
    const Bytes key = RandomBytes(random, key_length);
    const Bytes message = RandomBytes(random, message_length);
    ASSERT_EQ(
        Hex(crypto::hmac_sha512_bytes(key.data(), key.size(), message.data(), message.size())),
        brevimo_test::OpenSslHmacSha512Hex(key, message));
  }
}

}  // namespace
