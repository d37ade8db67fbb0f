// PBKDF2-HMAC-SHA-256 with any output length: the published vectors, the
// RFC 8018 limits, and OpenSSL over random inputs and lengths, every case
// through every compression path this machine offers.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "common/hex.h"
#include "sha256/sha256_internal.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"

namespace {

using brevimo_test::Bytes;
using brevimo_test::ForEachPath;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;

TEST(Pbkdf2AnyLengthTest, Rfc7914Vectors) {
  // RFC 7914, section 11: PBKDF2-HMAC-SHA256 with a 64-byte output.
  static const struct {
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    const char* key;
  } kCases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  ForEachPath([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.password);
      const Bytes password = ToBytes(c.password);
      const Bytes salt = ToBytes(c.salt);
      std::uint8_t key[64];
      ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                             salt.size(), c.iterations, key, sizeof(key)));
      EXPECT_EQ(Hex(key, sizeof(key)), c.key);
    }
  });
}

TEST(Pbkdf2AnyLengthTest, EveryLengthIsAPrefixOfTheLongest) {
  // RFC 8018 cuts T(1) || T(2) || ... to the length asked for, so a shorter
  // key is a prefix of a longer one; the first 32 bytes are the one-block
  // function's.
  const Bytes password = ToBytes("password");
  const Bytes salt = ToBytes("salt");
  ForEachPath([&] {
    Bytes longest(100);
    ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                           salt.size(), 3, longest.data(), longest.size()));
    const crypto::Sha256Digest one_block =
        crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(), salt.size(), 3);
    EXPECT_EQ(Hex(longest.data(), 32), Hex(one_block.data(), one_block.size()));
    for (std::size_t length = 1; length < longest.size(); ++length) {
      Bytes key(length);
      ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                             salt.size(), 3, key.data(), key.size()));
      ASSERT_EQ(Hex(key.data(), length), Hex(longest.data(), length)) << length;
    }
  });
}

TEST(Pbkdf2AnyLengthTest, RefusesWithoutWriting) {
  // RFC 8018, section 5.2: at least one iteration and at most
  // (2^32 - 1) * 32 bytes of output.
  constexpr std::uint64_t kOneByteTooLong = 0xffffffffull * 32 + 1;
  const Bytes password = ToBytes("password");
  const Bytes salt = ToBytes("salt");
  std::uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                          salt.size(), 0, out, sizeof(out)));
  if (kOneByteTooLong <= SIZE_MAX) {  // a 32-bit target cannot even ask
    EXPECT_FALSE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                            salt.size(), 1, out,
                                            static_cast<std::size_t>(kOneByteTooLong)));
  }
  EXPECT_EQ(Hex(out, sizeof(out)), "0102030405060708");
  // Nothing asked for: nothing to do, and a null output is fine.
  EXPECT_TRUE(crypto::pbkdf2_hmac_sha256(nullptr, 0, nullptr, 0, 1, nullptr, 0));
}

TEST(Pbkdf2AnyLengthTest, MatchesOpenSslForRandomInputsAndLengths) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(8018);
  ForEachPath([&] {
    for (int round = 0; round < 60; ++round) {
      // Outputs from one byte to past three blocks; passwords and salts
      // from empty to past one block.
      const Bytes password = RandomBytes(random, random() % 150);
      const Bytes salt = RandomBytes(random, random() % 150);
      const auto iterations = static_cast<std::uint32_t>(1 + random() % 20);
      const std::size_t length = 1 + random() % 100;
      SCOPED_TRACE(testing::Message() << "password " << password.size() << ", salt " << salt.size()
                                      << ", c " << iterations << ", length " << length);
      Bytes key(length);
      ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                             salt.size(), iterations, key.data(), key.size()));
      ASSERT_EQ(Hex(key.data(), key.size()),
                brevimo_test::OpenSslPbkdf2Sha256Hex(password, salt, static_cast<int>(iterations),
                                                     length));
    }
  });
}

}  // namespace
