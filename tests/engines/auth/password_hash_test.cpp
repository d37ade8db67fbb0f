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

TEST(GenerateSaltTest, TwoLowerCaseHexDigitsPerRandomByte) {
  EXPECT_EQ(SecureAuthEngine::generate_salt(0), "");
  // Four bytes come from each random word: lengths around multiples of four
  // check the last, partial word.
  static const std::uint64_t kLengths[] = {1,  2,  3,  4,   5,
                                           16, 31, 32, 100, SecureAuthEngine::kMaxSaltBytes};
  for (std::uint64_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::string salt = SecureAuthEngine::generate_salt(length);
    EXPECT_EQ(salt.size(), 2 * length);
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // 256 random bits twice alike would mean the device is not random at all.
  EXPECT_NE(SecureAuthEngine::generate_salt(32), SecureAuthEngine::generate_salt(32));
}

// Every byte of each word is used, not one byte copied four times or a byte
// that is always zero: over 256 words, each of the four byte lanes takes
// many values (about 162 expected) and seldom equals the first lane
// (about once expected). The bounds fail by chance with odds below 10^-13.
TEST(GenerateSaltTest, EveryByteOfEachWordIsRandom) {
  const std::string salt = SecureAuthEngine::generate_salt(1024);
  ASSERT_EQ(salt.size(), 2048U);
  std::vector<int> bytes;
  for (std::size_t i = 0; i < salt.size(); i += 2) {
    bytes.push_back(std::stoi(salt.substr(i, 2), nullptr, 16));
  }
  for (std::size_t lane = 0; lane < 4; ++lane) {
    SCOPED_TRACE(lane);
    std::vector<bool> seen(256);
    int distinct = 0;
    int equal_to_first_lane = 0;
    for (std::size_t word = 0; word < bytes.size() / 4; ++word) {
      const int value = bytes[4 * word + lane];
      if (!seen[static_cast<std::size_t>(value)]) ++distinct;
      seen[static_cast<std::size_t>(value)] = true;
      if (value == bytes[4 * word]) ++equal_to_first_lane;
    }
    EXPECT_GE(distinct, 100);
    if (lane > 0) {
      EXPECT_LT(equal_to_first_lane, 16);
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
  Bytes salt;
  const std::string salt_hex = match[1];
  for (std::size_t i = 0; i < salt_hex.size(); i += 2) {
    salt.push_back(static_cast<std::uint8_t>(std::stoi(salt_hex.substr(i, 2), nullptr, 16)));
  }
  EXPECT_EQ(match[2], ReferenceKey(kPassword, salt, 1000));
  EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, stored));
}

TEST(HashPasswordTest, FreshSaltEachTimeAndTheCountItSpends) {
  const std::string first = SecureAuthEngine::hash_password(kPassword, 3);
  const std::string second = SecureAuthEngine::hash_password(kPassword, 3);
  EXPECT_NE(first, second);
  EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, first));
  EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, second));

  static const struct {
    std::int32_t iterations;
    const char* count_text;
  } kCounts[] = {{0, "1"}, {-5, "1"}, {1, "1"}, {INT32_MIN, "1"}, {7, "7"}};
  for (const auto& c : kCounts) {
    SCOPED_TRACE(c.iterations);
    const std::string stored = SecureAuthEngine::hash_password(kPassword, c.iterations);
    EXPECT_EQ(stored.substr(0, sizeof(kPrefix) - 1 + std::string(c.count_text).size() + 1),
              std::string(kPrefix) + c.count_text + "$");
    EXPECT_TRUE(SecureAuthEngine::verify_password(kPassword, stored));
  }
}

// A count above the limit makes no text, since no check would accept it.
TEST(HashPasswordTest, CountsAboveTheLimitMakeNothing) {
  static_assert(SecureAuthEngine::kMaxPasswordIterations == 10000000, "the documented limit");
  static const std::int32_t kCounts[] = {
      static_cast<std::int32_t>(SecureAuthEngine::kMaxPasswordIterations + 1), INT32_MAX};
  for (const std::int32_t iterations : kCounts) {
    SCOPED_TRACE(iterations);
    EXPECT_EQ(SecureAuthEngine::hash_password(kPassword, iterations), "");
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

TEST(VerifyPasswordTest, StoredTextShapes) {
  const std::string password = "correct horse";
  const std::string kSaltHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  Bytes salt_bytes(32);
  for (std::size_t i = 0; i < 32; ++i) salt_bytes[i] = static_cast<std::uint8_t>(i);

  enum Layout { kNormal, kUpperCaseKey, kNoSaltField };
  const struct {
    const char* name;
    std::string count;
    std::string salt_text;
    Bytes salt;           // what the salt text decodes to
    int reference_count;  // the count the key is derived with
    std::string suffix;
    Layout layout;
    bool verifies;
  } kCases[] = {
      {"as made", "100", kSaltHex, salt_bytes, 100, "", kNormal, true},
      {"trailing $", "100", kSaltHex, salt_bytes, 100, "$", kNormal, true},
      {"two trailing $", "100", kSaltHex, salt_bytes, 100, "$$", kNormal, false},
      {"six fields", "100", kSaltHex, salt_bytes, 100, "$x", kNormal, false},
      {"four fields", "100", kSaltHex, salt_bytes, 100, "", kNoSaltField, false},
      {"upper-case key", "100", kSaltHex, salt_bytes, 100, "", kUpperCaseKey, false},
      {"wrong count", "101", kSaltHex, salt_bytes, 100, "", kNormal, false},
      {"count 1", "1", kSaltHex, salt_bytes, 1, "", kNormal, true},
      {"leading zeros", "0100", kSaltHex, salt_bytes, 100, "", kNormal, true},
      // The count is decimal digits only, from 1: anything else would be
      // one iteration spent on a text hash_password never writes.
      {"count 0", "0", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"count -1", "-1", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"count -7", "-7", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"plus sign", "+1", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"blank before count", " 1", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"tab before count", "\t100", kSaltHex, salt_bytes, 100, "", kNormal, false},
      {"text after count", "1abc", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"blank after count", "100 ", kSaltHex, salt_bytes, 100, "", kNormal, false},
      {"count above the limit", "10000001", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"count abc", "abc", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"empty count", "", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"sign only", "-", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"count 99999999999", "99999999999", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"count 2^31", "2147483648", kSaltHex, salt_bytes, 1, "", kNormal, false},
      {"count -2^31-1", "-2147483649", kSaltHex, salt_bytes, 1, "", kNormal, false},
      // The salt is decoded leniently and used whatever its length.
      {"odd-length salt", "3", "abc", {0xab, 0x0c}, 3, "", kNormal, true},
      {"non-hex salt", "3", "zz1z", {0x00, 0x01}, 3, "", kNormal, true},
      {"empty salt", "3", "", {}, 3, "", kNormal, true},
      {"upper-case salt", "3", "ABCD", {0xab, 0xcd}, 3, "", kNormal, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string key = ReferenceKey(password, c.salt, c.reference_count);
    if (c.layout == kUpperCaseKey) key = Upper(key);
    std::string stored = kPrefix + c.count + "$";
    if (c.layout != kNoSaltField) stored += c.salt_text + "$";
    stored += key + c.suffix;
    SCOPED_TRACE(stored);
    bool verified = !c.verifies;
    ASSERT_NO_THROW(verified = SecureAuthEngine::verify_password(password, stored));
    EXPECT_EQ(verified, c.verifies);
    // Whatever can verify is well formed to the inspection.
    if (c.verifies) {
      EXPECT_TRUE(SecureAuthEngine::inspect_stored_password(stored).well_formed);
    }
  }
}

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
      {kPrefix + std::string("1$$") + hash + "$", true, 1, ""},
      {kPrefix + std::string("10000001$00$") + hash, false, 0, "above 10000000"},
      {kPrefix + std::string("-7$$") + hash + "$", false, 0, "decimal digits"},
      {kPrefix + std::string("0$00$") + hash, false, 0, "decimal digits"},
      {kPrefix + std::string("1abc$00$") + hash, false, 0, "decimal digits"},
      {plain, true, 0, ""},
      {Upper(plain), false, 0, "64 lower-case hexadecimal"},
      {plain.substr(1), false, 0, "64 lower-case hexadecimal"},
      {"", false, 0, "not a stored password"},
      {kPrefix + std::string("1000$00"), false, 0, "expected 5 fields"},
      {kPrefix + std::string("1000$00$") + hash + "$x", false, 0, "found 6"},
      {kPrefix + std::string("many$00$") + hash, false, 0, "iteration count"},
      {kPrefix + std::string("2147483648$00$") + hash, false, 0, "iteration count"},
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
