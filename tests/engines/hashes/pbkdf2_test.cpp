// PBKDF2-HMAC-SHA-256 (RFC 8018), one block and any output length: the
// published vectors, counts below one, the RFC's limits, and OpenSSL over
// random inputs and lengths, every case through every compression path this
// machine offers.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"

namespace {

using brevimo_test::Bytes;
using brevimo_test::ForEachPath;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

namespace crypto = brevimo::crypto;

// OneBlock is the one-block function, 32 bytes in hex.
std::string OneBlock(const Bytes& password, const Bytes& salt, std::int64_t iterations) {
  return Hex(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(), salt.size(),
                                        iterations));
}

// AnyLength is the function of any output length, |length| bytes in hex,
// or "refused".
std::string AnyLength(const Bytes& password, const Bytes& salt, std::uint32_t iterations,
                      std::size_t length) {
  Bytes key(length);
  if (!crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(), salt.size(),
                                  iterations, key.data(), key.size())) {
    return "refused";
  }
  return Hex(key.data(), key.size());
}

TEST(Pbkdf2Test, PublishedVectors) {
  // RFC 7914, section 11 (64-byte keys), and the widely used set that
  // extends RFC 6070 to SHA-256 (32 bytes, 16 for the one with NULs). The
  // one-block function gives the first 32 bytes of each.
  static const struct {
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    const char* key;
  } kCases[] = {
      {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "89b69d0516f829893c696226650a8687"},
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  ForEachPath([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.password << "/" << c.salt << "/" << c.iterations);
      const Bytes password = ToBytes(c.password);
      const Bytes salt = ToBytes(c.salt);
      const std::string expected = c.key;
      EXPECT_EQ(AnyLength(password, salt, c.iterations, expected.size() / 2), expected);
      EXPECT_EQ(OneBlock(password, salt, c.iterations).substr(0, expected.size()),
                expected.substr(0, 64));
    }
  });
}

TEST(Pbkdf2Test, CountsBelowOneActAsOneInTheOneBlockFunction) {
  const Bytes password = ToBytes("password");
  const Bytes salt = ToBytes("salt");
  static const std::int64_t kCounts[] = {0, -1, INT64_MIN};
  ForEachPath([&] {
    for (std::int64_t count : kCounts) {
      SCOPED_TRACE(count);
      EXPECT_EQ(OneBlock(password, salt, count),
                "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    }
  });
}

TEST(Pbkdf2Test, EveryLengthIsAPrefixOfTheLongest) {
  // RFC 8018 cuts T(1) || T(2) || ... to the length asked for, so a shorter
  // key is a prefix of a longer one; the first 32 bytes are the one-block
  // function's.
  const Bytes password = ToBytes("password");
  const Bytes salt = ToBytes("salt");
  ForEachPath([&] {
    const std::string longest = AnyLength(password, salt, 3, 100);
    EXPECT_EQ(longest.substr(0, 64), OneBlock(password, salt, 3));
    for (std::size_t length = 1; length < 100; ++length) {
      ASSERT_EQ(AnyLength(password, salt, 3, length), longest.substr(0, 2 * length)) << length;
    }
  });
}

TEST(Pbkdf2Test, AnyLengthRefusesWithoutWriting) {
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

TEST(Pbkdf2Test, MatchesOpenSslForRandomInputsAndLengths) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(8018);
  ForEachPath([&] {
    for (int round = 0; round < 60; ++round) {
      // Passwords and salts from empty to past one block; outputs from one
      // byte to past three blocks; small counts.
      const Bytes password = RandomBytes(random, random() % 150);
      const Bytes salt = RandomBytes(random, random() % 150);
      const auto iterations = static_cast<std::uint32_t>(1 + random() % 40);
      const std::size_t length = 1 + random() % 100;
      SCOPED_TRACE(testing::Message() << "password " << password.size() << ", salt " << salt.size()
                                      << ", c " << iterations << ", length " << length);
      const int count = static_cast<int>(iterations);
      ASSERT_EQ(AnyLength(password, salt, iterations, length),
                brevimo_test::OpenSslPbkdf2Sha256Hex(password, salt, count, length));
      ASSERT_EQ(OneBlock(password, salt, iterations),
                brevimo_test::OpenSslPbkdf2Sha256Hex(password, salt, count));
    }
  });
}

}  // namespace
