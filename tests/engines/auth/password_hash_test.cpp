// Password hashing: salts, the stored-hash text, and verification of both
// stored forms, with OpenSSL's PBKDF2 as the independent reference where the
// target has it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "support/openssl_reference.h"

namespace {

using brevimo::SecureAuthEngine;
using brevimo_test::Bytes;

constexpr char kPrefix[] = "$pbkdf2-sha256$";
constexpr char kPassword[] = "MangoRiverDesks4815!";

std::string ToHex(const std::uint8_t* data, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// ReferenceKey is PBKDF2-HMAC-SHA-256, first 32 bytes, in hex: OpenSSL's
// where this target has it, else the engine's derivation alone, which the hash
// tests check against the published vectors.
std::string ReferenceKey(const std::string& password, const Bytes& salt, int iterations) {
  const Bytes password_bytes(password.begin(), password.end());
  std::string key = brevimo_test::OpenSslPbkdf2Sha256Hex(password_bytes, salt, iterations);
  if (!key.empty()) return key;
  const brevimo::crypto::Sha256Digest derived = brevimo::crypto::pbkdf2_hmac_sha256(
      password_bytes.data(), password_bytes.size(), salt.data(), salt.size(), iterations);
  return ToHex(derived.data(), derived.size());
}

// DecodeSalt reads the salt field of a stored text made by hash_password.
Bytes DecodeSalt(const std::string& salt_hex) {
  Bytes salt;
  for (std::size_t i = 0; i + 1 < salt_hex.size(); i += 2) {
    salt.push_back(static_cast<std::uint8_t>(std::stoi(salt_hex.substr(i, 2), nullptr, 16)));
  }
  return salt;
}

TEST(GenerateSaltTest, TwoLowerCaseHexDigitsPerRandomByte) {
  EXPECT_EQ(SecureAuthEngine::generate_salt(0), "");
  static const std::uint64_t kLengths[] = {1,  2,  3,   16,
                                           31, 32, 100, SecureAuthEngine::kMaxSaltBytes};
  for (std::uint64_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::string salt = SecureAuthEngine::generate_salt(length);
    EXPECT_EQ(salt.size(), 2 * length);
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // 256 random bits twice alike would mean the source is not random at all.
  EXPECT_NE(SecureAuthEngine::generate_salt(32), SecureAuthEngine::generate_salt(32));
}

// Every byte is random, not one byte copied into its neighbours or one that
// is always zero: over 256 groups of four bytes, each position takes many
// values (about 162 expected) and seldom equals the first of its group
// (about once expected). The bounds fail by chance with odds below 10^-13.
TEST(GenerateSaltTest, EveryByteIsRandom) {
  const std::string salt = SecureAuthEngine::generate_salt(1024);
  ASSERT_EQ(salt.size(), 2048U);
  std::vector<int> bytes;
  for (std::size_t i = 0; i < salt.size(); i += 2) {
    bytes.push_back(std::stoi(salt.substr(i, 2), nullptr, 16));
  }
  for (std::size_t position = 0; position < 4; ++position) {
    SCOPED_TRACE(position);
    std::vector<bool> seen(256);
    int distinct = 0;
    int equal_to_first = 0;
    for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
      const int value = bytes[4 * group + position];
      if (!seen[static_cast<std::size_t>(value)]) ++distinct;
      seen[static_cast<std::size_t>(value)] = true;
      if (value == bytes[4 * group]) ++equal_to_first;
    }
    EXPECT_GE(distinct, 100);
    if (position > 0) {
      EXPECT_LT(equal_to_first, 16);
    }
  }
}

// Beyond the cap the answer is "", whatever the length: no allocation of
// twice the length is ever attempted.
TEST(GenerateSaltTest, LengthsAboveTheCapGiveNothing) {
  static const std::uint64_t kLengths[] = {
      SecureAuthEngine::kMaxSaltBytes + 1, std::uint64_t{1} << 32,
      std::numeric_limits<std::uint64_t>::max() / 2 + 1, std::numeric_limits<std::uint64_t>::max()};
  for (std::uint64_t length : kLengths) {
    SCOPED_TRACE(length);
    std::string salt = "not called";
    ASSERT_NO_THROW(salt = SecureAuthEngine::generate_salt(length));
    EXPECT_EQ(salt, "");
  }
}

TEST(HashPasswordTest, StoredTextShapeAndDerivedKey) {
  const std::string stored = SecureAuthEngine::hash_password(kPassword, 1000);
  EXPECT_EQ(stored.size(), 149u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      stored, match, std::regex(R"(\$pbkdf2-sha256\$1000\$([0-9a-f]{64})\$([0-9a-f]{64}))")))
      << stored;
  // The key field is PBKDF2 over the decoded salt field.
  EXPECT_EQ(match[2], ReferenceKey(kPassword, DecodeSalt(match[1]), 1000));
  EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, stored));
}

// The count is the caller's work factor: written unchanged, whatever its
// sign, and spent as one iteration when below 1.
TEST(HashPasswordTest, FreshSaltEachTimeAndTheCountWrittenUnchanged) {
  const std::string first = SecureAuthEngine::hash_password(kPassword, 3);
  const std::string second = SecureAuthEngine::hash_password(kPassword, 3);
  EXPECT_NE(first, second);
  EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, first));
  EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, second));

  static const struct {
    std::int32_t iterations;
    int spent;
  } kCounts[] = {{0, 1}, {-7, 1}, {1, 1}, {INT32_MIN, 1}, {7, 7}};
  for (const auto& c : kCounts) {
    SCOPED_TRACE(c.iterations);
    const std::string stored = SecureAuthEngine::hash_password(kPassword, c.iterations);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        stored, match,
        std::regex(R"(\$pbkdf2-sha256\$(-?[0-9]+)\$([0-9a-f]{64})\$([0-9a-f]{64}))")))
        << stored;
    EXPECT_EQ(match[1], std::to_string(c.iterations));
    EXPECT_EQ(match[3], ReferenceKey(kPassword, DecodeSalt(match[2]), c.spent));
    EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, stored));
  }
}

TEST(VerifyPasswordTest, WrongPasswords) {
  const std::string stored = SecureAuthEngine::hash_password(kPassword, 50);
  static const char* const kWrong[] = {"", "mangoriverdesks4815!", "MangoRiverDesks4815",
                                       "MangoRiverDesks4815!!", " MangoRiverDesks4815!"};
  for (const char* password : kWrong) {
    SCOPED_TRACE(password);
    EXPECT_FALSE(SecureAuthEngine::verify_password(password, stored));
  }
}

TEST(VerifyPasswordTest, EmptyPasswordIsAnEmptyKey) {
  const std::string stored = SecureAuthEngine::hash_password("", 10);
  EXPECT_TRUE(SecureAuthEngine::verify_password("", stored));
  EXPECT_FALSE(SecureAuthEngine::verify_password("x", stored));
  // HMAC pads a short key with zeros, so a key of NUL bytes is the empty key.
  EXPECT_TRUE(SecureAuthEngine::verify_password(std::string(1, '\0'), stored));
}

TEST(VerifyPasswordTest, PlainSha256Form) {
  // SHA-256("abc") from FIPS 180-4.
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(SecureAuthEngine::verify_password("abc", digest));
  EXPECT_FALSE(SecureAuthEngine::verify_password("abc", Upper(digest)));
  EXPECT_FALSE(SecureAuthEngine::verify_password("abd", digest));
  EXPECT_FALSE(SecureAuthEngine::verify_password("abc", digest + "$"));
  EXPECT_FALSE(SecureAuthEngine::verify_password("abc", ""));
  // Without the exact prefix the text is taken as the plain form.
  EXPECT_FALSE(
      SecureAuthEngine::verify_password("abc", "$PBKDF2-SHA256$1$" + digest + "$" + digest));
}

// The known answers of the stored form, one row for each edge of its
// reading. The keys are PBKDF2-HMAC-SHA-256 of "correct horse", computed
// apart from the engines (Python's hashlib.pbkdf2_hmac): over the salt 00 01
// .. 1f with 1 and with 100 iterations, and over the lenient salts' bytes
// with 3.
TEST(VerifyPasswordTest, KnownAnswers) {
  const std::string kSalt = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  const std::string kKey1 = "5a64c97afd4cacf7b23d6d131227da4768de7fce2a6c338e00ed79a6978570ab";
  const std::string kKey100 = "8ec54140832fa8fe82e3052330998a2919fbecdf890606952d600c4906c64a43";
  const std::string salted1 = kSalt + "$" + kKey1;
  const std::string salted100 = kSalt + "$" + kKey100;
  static const struct {
    const char* name;
    std::string stored;  // after the prefix "$pbkdf2-sha256$"
    bool verifies;
  } kCases[] = {
      {"as made", "100$" + salted100, true},
      {"count 1", "1$" + salted1, true},
      {"wrong count", "101$" + salted100, false},
      // Counts below 1 act as 1.
      {"count 0", "0$" + salted1, true},
      {"count -7", "-7$" + salted1, true},
      {"count -2^31", "-2147483648$" + salted1, true},
      // The count is read as strtol reads it.
      {"leading zeros", "0100$" + salted100, true},
      {"plus sign", "+1$" + salted1, true},
      {"blank before count", " 1$" + salted1, true},
      {"tab before count", "\t100$" + salted100, true},
      {"text after count", "1abc$" + salted1, true},
      {"blank after count", "100 $" + salted100, true},
      // A count that is no number, or outside 32 bits, answers false.
      {"count abc", "abc$" + salted1, false},
      {"empty count", "$" + salted1, false},
      {"sign only", "-$" + salted1, false},
      {"blank only", " $" + salted1, false},
      {"count 2^31", "2147483648$" + salted1, false},
      {"count -2^31-1", "-2147483649$" + salted1, false},
      {"count 99999999999", "99999999999$" + salted1, false},
      // Five fields, a trailing "$" harmless; the hash compared byte for byte.
      {"trailing $", "100$" + salted100 + "$", true},
      {"two trailing $", "100$" + salted100 + "$$", false},
      {"six fields", "100$" + salted100 + "$x", false},
      {"four fields", "100$" + kKey100, false},
      {"upper-case hash", "100$" + kSalt + "$" + Upper(kKey100), false},
      {"hash one short", "100$" + salted100.substr(0, salted100.size() - 1), false},
      // The salt is decoded leniently and used whatever its length.
      {"odd-length salt", "3$abc$3b369c08a594dfb019260d14ff72bf6a41ac771d88598caa81a349f8d52cf1e2",
       true},
      {"non-hex salt", "3$zz1z$3e69b06094067e5c6e3ea469443543c85a90bbab46420663858bcb6bb046e7b4",
       true},
      {"empty salt", "3$$c7d2fc973d0173ce000e0e151d34478fa813b6df177d506379c93d340da5c3e9", true},
      {"upper-case salt", "3$ABCD$af6bc154cdcac2e5ca46044e6d25f79816d1f541ba697f875292430d84c60204",
       true},
  };
  for (const auto& c : kCases) {
    const std::string stored = kPrefix + c.stored;
    SCOPED_TRACE(testing::Message() << c.name << ": " << stored);
    bool verified = !c.verifies;
    ASSERT_NO_THROW(verified = SecureAuthEngine::verify_password("correct horse", stored));
    EXPECT_EQ(verified, c.verifies);
    // What verifies is well formed to the inspection, which reads the same.
    if (c.verifies) {
      EXPECT_FALSE(SecureAuthEngine::verify_password("correct horsf", stored));
      EXPECT_TRUE(SecureAuthEngine::inspect_stored_password(stored).well_formed);
    }
  }
}

// The inspection reads as verify_password reads, and says what a stricter
// caller needs: whether the count is digits alone, and how large it is.
TEST(InspectStoredPasswordTest, SaysWhyAStoredTextNeverVerifiesAndWhatItCosts) {
  const std::string hash(64, 'a');
  const std::string plain = SecureAuthEngine::sha256(kPassword);
  static const struct {
    std::string stored;
    bool well_formed;
    std::int64_t iterations;
    const char* problem;  // a part of the reason
  } kCases[] = {
      {SecureAuthEngine::hash_password(kPassword, 1000), true, 1000, ""},
      {kPrefix + std::string("10000000$00$") + hash, true, 10000000, ""},
      {kPrefix + std::string("10000001$00$") + hash, true, 10000001, ""},
      {kPrefix + std::string("2147483647$00$") + hash, true, 2147483647, ""},
      {kPrefix + std::string("1$$") + hash + "$", true, 1, ""},
      {kPrefix + std::string("0100$$") + hash, true, 100, ""},
      {kPrefix + std::string("0$00$") + hash, true, 0, ""},
      {kPrefix + std::string("-7$$") + hash + "$", true, -7, ""},
      {kPrefix + std::string("+5$00$") + hash, true, 5, ""},
      {kPrefix + std::string(" 5$00$") + hash, true, 5, ""},
      {kPrefix + std::string("1abc$00$") + hash, true, 1, ""},
      {plain, true, 0, ""},
      {Upper(plain), false, 0, "64 lower-case hexadecimal"},
      {plain.substr(1), false, 0, "64 lower-case hexadecimal"},
      {"", false, 0, "not a stored password"},
      {kPrefix + std::string("1000$00"), false, 0, "expected 5 fields"},
      {kPrefix + std::string("1000$00$") + hash + "$x", false, 0, "found 6"},
      {kPrefix + std::string("many$00$") + hash, false, 0, "not a whole number"},
      {kPrefix + std::string("$00$") + hash, false, 0, "not a whole number"},
      {kPrefix + std::string("2147483648$00$") + hash, false, 0, "within 32 bits"},
      {kPrefix + std::string("1000$00$") + Upper(hash), false, 0, "the hash is not"},
      {kPrefix + std::string("1000$00$") + hash.substr(1), false, 0, "the hash is not"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    const brevimo::StoredPasswordForm form = SecureAuthEngine::inspect_stored_password(c.stored);
    EXPECT_EQ(form.well_formed, c.well_formed);
    EXPECT_EQ(form.iterations, c.iterations);
    if (c.well_formed) {
      EXPECT_EQ(form.problem, "");
    } else {
      EXPECT_NE(form.problem.find(c.problem), std::string::npos) << form.problem;
      EXPECT_FALSE(SecureAuthEngine::verify_password(kPassword, c.stored));
    }
  }
}

}  // namespace
