// SHA-1, HMAC-SHA-1 and PBKDF2-HMAC-SHA-256 of any output length, compared
// with OpenSSL over many lengths. Built only where OpenSSL is.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "engines/hex.h"
#include "engines/sha256_internal.h"

namespace {

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;
using Bytes = std::vector<std::uint8_t>;

// Keeps only the low eight bits of each 32-bit draw. Because every test seeds the generator with a
// fixed value, the same bytes come back on every run, so a failing length can be reproduced
// exactly.
Bytes RandomBytes(std::mt19937& random, std::size_t length) {
  Bytes bytes(length);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// OpenSSL is given a valid pointer even for empty input.
const std::uint8_t* NonNull(const Bytes& bytes) {
  // The static byte gives an address that stays valid after the function returns. It is only ever
  // handed over together with a size of zero.
  static const std::uint8_t kNothing = 0;
  return bytes.empty() ? &kNothing : bytes.data();
}

// md is sized for the largest digest OpenSSL can produce, and md_length reports how much of it was
// filled (20 bytes for SHA-1), so only that prefix is turned into hex. EXPECT is used rather than
// ASSERT because gtest's ASSERT macros cannot be used in a function that returns a value.
std::string OpenSslSha1(const Bytes& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_length = 0;
  EXPECT_EQ(EVP_Digest(NonNull(data), data.size(), md, &md_length, EVP_sha1(), nullptr), 1);
  return brevimo::to_hex(md, md_length);
}

std::string OpenSslHmacSha1(const Bytes& key, const Bytes& message) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_length = 0;
  // HMAC returns a null pointer on failure. The key length is cast because this OpenSSL call takes
  // an int key length; the keys here are at most 200 bytes.
  EXPECT_NE(HMAC(EVP_sha1(), NonNull(key), static_cast<int>(key.size()), NonNull(message),
                 message.size(), md, &md_length),
            nullptr);
  return brevimo::to_hex(md, md_length);
}

std::string OpenSslPbkdf2(const Bytes& password, const Bytes& salt, int iterations,
                          std::size_t length) {
  Bytes key(length);
  // PKCS5_PBKDF2_HMAC returns 1 on success and takes the password as char data with int lengths.
  // Passwords and salts below 150 bytes and outputs of at most 100 bytes fit easily.
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(NonNull(password)),
                              static_cast<int>(password.size()), NonNull(salt),
                              static_cast<int>(salt.size()), iterations, EVP_sha256(),
                              static_cast<int>(length), key.data()),
            1);
  return brevimo::to_hex(key.data(), key.size());
}

TEST(Sha1OpenSslTest, EveryLengthUpTo300) {
  std::mt19937 random(180);
  // Every length from 0 to 300 crosses SHA-1's padding limits. Padding adds at least 9 bytes to a
  // 64-byte block, so 55 bytes fit in one block and 56 need two, and likewise 119 and 120 at the
  // next block.
  for (std::size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(length);
    const Bytes message = RandomBytes(random, length);
    const crypto::Sha1Digest digest = crypto::sha1_bytes(message.data(), message.size());
    ASSERT_EQ(brevimo::to_hex(digest.data(), digest.size()), OpenSslSha1(message));
  }
}

TEST(HmacSha1OpenSslTest, EveryKeyLengthUpTo200) {
  std::mt19937 random(2104);
  for (std::size_t key_length = 0; key_length <= 200; ++key_length) {
    // The multiplier and modulus share no factor, so different key lengths give different message
    // lengths. For example, key 8 gives 296 and key 9 gives 333 - 301 = 32.
    const std::size_t message_length = (key_length * 37) % 301;  // sweeps 0..300
    SCOPED_TRACE(testing::Message() << "key " << key_length << ", message " << message_length);
    const Bytes key = RandomBytes(random, key_length);
    const Bytes message = RandomBytes(random, message_length);
    const crypto::Sha1Digest mac =
        crypto::hmac_sha1_bytes(key.data(), key.size(), message.data(), message.size());
    ASSERT_EQ(brevimo::to_hex(mac.data(), mac.size()), OpenSslHmacSha1(key, message));
  }
}

TEST(Pbkdf2AnyLengthOpenSslTest, RandomInputsAndLengths) {
  std::mt19937 random(8018);
  // The whole random sequence runs once for each compression path. The generator is not reseeded
  // between paths, so each path gets different inputs. If the path could not be forced, the test
  // stops there.
  for (internal::Sha256Path path : internal::Sha256AvailablePaths()) {
    internal::ScopedSha256Path scoped(path);
    ASSERT_TRUE(scoped.forced());
    SCOPED_TRACE(internal::Sha256PathName(path));
    for (int round = 0; round < 60; ++round) {
      // Lengths from one byte to past three blocks, keys and salts from
      // empty to past one block.
      const Bytes password = RandomBytes(random, random() % 150);
      const Bytes salt = RandomBytes(random, random() % 150);
      // The count is kept between 1 and 20 so it converts to OpenSSL's int without trouble and the
      // run stays short. The length ranges from 1 to 100, which ends inside a fourth 32-byte
      // block; for example, 100 = 3 * 32 + 4.
      const auto iterations = static_cast<std::uint32_t>(1 + random() % 20);
      const std::size_t length = 1 + random() % 100;
      SCOPED_TRACE(testing::Message() << "password " << password.size() << ", salt "
                                      << salt.size() << ", c " << iterations << ", length "
                                      << length);
      Bytes key(length);
      ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                             salt.size(), iterations, key.data(), key.size()));
      ASSERT_EQ(brevimo::to_hex(key.data(), key.size()),
                OpenSslPbkdf2(password, salt, static_cast<int>(iterations), length));
    }
  }
}

}  // namespace
