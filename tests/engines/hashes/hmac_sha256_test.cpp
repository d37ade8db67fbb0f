// HMAC-SHA-256 (RFC 2104): the known answers of RFC 4231, the rules of the
// key block, and OpenSSL over every key length, every case through every
// compression path this machine offers.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"

namespace {

using brevimo::SecureAuthEngine;
using brevimo::crypto::hmac_sha256_bytes;
using brevimo::crypto::sha256_bytes;
using brevimo::crypto::Sha256Digest;
using brevimo_test::Bytes;
using brevimo_test::ForEachPath;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

std::string OpenSslHmac(const Bytes& key, const Bytes& message) {
  return brevimo_test::OpenSslHmacSha256Hex(key, message);
}

TEST(HmacSha256Test, Rfc4231TestCases) {
  // RFC 4231, section 4. Test case 5 is truncated to 128 bits.
  static const struct {
    const char* name;
    Bytes key;
    std::string message;
    const char* mac;
  } kCases[] = {
      {"case 1", Bytes(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", ToBytes("Jefe"), "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", Bytes(20, 0xaa), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 4",
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
        0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19},
       std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 5", Bytes(20, 0x0c), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {"case 6", Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", Bytes(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than "
       "block-size data. The key needs to be hashed before being used by the "
       "HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  ForEachPath([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      const std::string expected = c.mac;
      const Bytes message = ToBytes(c.message);
      const std::string mac =
          Hex(hmac_sha256_bytes(c.key.data(), c.key.size(), message.data(), message.size()));
      EXPECT_EQ(mac.substr(0, expected.size()), expected);
      const std::string text_mac =
          SecureAuthEngine::hmac_sha256(std::string(c.key.begin(), c.key.end()), c.message);
      EXPECT_EQ(text_mac.substr(0, expected.size()), expected);
      EXPECT_EQ(text_mac, mac);
    }
  });
}

TEST(HmacSha256Test, KeyBlockRules) {
  // RFC 2104: a key longer than the block is replaced by its digest; a
  // shorter one is padded with zeros. So a 65-byte key is the same key as
  // its digest, a 64-byte key is not, and zero bytes appended to a key of
  // up to 64 bytes change nothing (the empty key is 64 zero bytes).
  std::mt19937 random(64);
  const Bytes message = ToBytes("message");
  auto mac = [&](const Bytes& key) {
    return Hex(hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size()));
  };
  auto digest_of = [](const Bytes& key) {
    const Sha256Digest digest = sha256_bytes(key.data(), key.size());
    return Bytes(digest.begin(), digest.end());
  };
  ForEachPath([&] {
    const Bytes key64 = RandomBytes(random, 64);
    const Bytes key65 = RandomBytes(random, 65);
    const Bytes key131 = RandomBytes(random, 131);
    EXPECT_NE(mac(key64), mac(digest_of(key64)));
    EXPECT_EQ(mac(key65), mac(digest_of(key65)));
    EXPECT_EQ(mac(key131), mac(digest_of(key131)));
    EXPECT_EQ(mac(Bytes{}), mac(Bytes(64, 0)));
    Bytes key20 = RandomBytes(random, 20);
    const std::string short_mac = mac(key20);
    key20.resize(64, 0);
    EXPECT_EQ(mac(key20), short_mac);
    if (!brevimo_test::OpenSslAvailable()) return;
    EXPECT_EQ(mac(key64), OpenSslHmac(key64, message));
    EXPECT_EQ(mac(key65), OpenSslHmac(key65, message));
    // An empty message is the inner pad alone.
    EXPECT_EQ(Hex(hmac_sha256_bytes(key65.data(), key65.size(), nullptr, 0)),
              OpenSslHmac(key65, Bytes{}));
  });
}

TEST(HmacSha256Test, MatchesOpenSslForEveryKeyLengthUpTo200) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(200);
  ForEachPath([&] {
    for (std::size_t key_length = 0; key_length <= 200; ++key_length) {
      // Message lengths sweep 0..300 across the key lengths.
      const std::size_t message_length = (key_length * 37) % 301;
      SCOPED_TRACE(testing::Message() << "key " << key_length << ", message " << message_length);
      const Bytes key = RandomBytes(random, key_length);
      const Bytes message = RandomBytes(random, message_length);
      ASSERT_EQ(Hex(hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size())),
                OpenSslHmac(key, message));
    }
  });
}

}  // namespace
