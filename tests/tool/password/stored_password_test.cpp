// The stored forms of passwords told apart by their fields, under the
// tool's one rule for counts, and made in each form.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tool/password/stored_password.h"

namespace {

using brevimo_tool::ReadStoredPassword;
using brevimo_tool::StoredForm;
using brevimo_tool::StoredPassword;

// Sixty-four hex digits, the length of a SHA-256 digest in hex: alone it is the plain form, and it
// also fills the hash field of the engines form.
const std::string kHex64(64, 'a');
// The same hash in two alphabets: this one with '.' and no padding, the Django one below with '+'
// and a trailing '='.
const std::string kPasslibHash = "TdzY9guYviGDDO5e8icB.WQaRBjQTAQUrv8Ih2s0q1Y";
const std::string kDjangoHash = "TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y=";

TEST(StoredPasswordTest, FormsAreToldApartByTheirFields) {
  // The engines and passlib forms share their "$pbkdf2-sha256$" prefix and differ only in the hash
  // field (hex digits or the dotted base64). A trailing "$" still reads as engines, and passlib
  // allows an empty salt.
  static const struct {
    std::string stored;
    StoredForm form;
    std::int64_t iterations;
  } kCases[] = {
      {kHex64, StoredForm::kPlainSha256, 0},
      {"$pbkdf2-sha256$1000$00ff$" + kHex64, StoredForm::kEngines, 1000},
      {"$pbkdf2-sha256$1000$00ff$" + kHex64 + "$", StoredForm::kEngines, 1000},
      // The engines read their salt leniently, whatever it holds.
      {"$pbkdf2-sha256$1$not hex$" + kHex64, StoredForm::kEngines, 1},
      {"$pbkdf2-sha256$10000000$TmFDbA$" + kPasslibHash, StoredForm::kPasslib, 10000000},
      {"$pbkdf2-sha256$29000$$" + kPasslibHash, StoredForm::kPasslib, 29000},
      {"pbkdf2_sha256$870000$NaCl$" + kDjangoHash, StoredForm::kDjango, 870000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    std::string problem;
    const std::optional<StoredPassword> stored = ReadStoredPassword(c.stored, problem);
    ASSERT_TRUE(stored.has_value()) << problem;
    EXPECT_EQ(stored->form, c.form);
    EXPECT_EQ(stored->iterations, c.iterations);
  }
  std::string problem;
  const std::optional<StoredPassword> passlib =
      ReadStoredPassword("$pbkdf2-sha256$1$TmFDbA$" + kPasslibHash, problem);
  ASSERT_TRUE(passlib.has_value());
  // The passlib salt field is decoded, so "TmFDbA" comes back as the bytes "NaCl", and the hash
  // field decodes to 32 bytes.
  EXPECT_EQ(std::string(passlib->salt.begin(), passlib->salt.end()), "NaCl");
  EXPECT_EQ(passlib->hash.size(), 32u);
  EXPECT_EQ(passlib->hash[0], 0x4d);
}

// The tool's rule for counts holds for every form, whatever the engines
// take: decimal digits from 1 to 10000000.
TEST(StoredPasswordTest, CountsAreDigitsWithinTheLimit) {
  // Each bad count fails with the same message in all three forms: zero, signs, spaces, exponents,
  // hex, the empty field and "00".
  for (const char* count : {"0", "-1", "+1", " 1", "1 ", "1e3", "", "0x10", "00"}) {
    for (const std::string& stored :
         {"$pbkdf2-sha256$" + std::string(count) + "$00$" + kHex64,
          "$pbkdf2-sha256$" + std::string(count) + "$TmFDbA$" + kPasslibHash,
          "pbkdf2_sha256$" + std::string(count) + "$NaCl$" + kDjangoHash}) {
      std::string problem;
      EXPECT_EQ(ReadStoredPassword(stored, problem), std::nullopt) << stored;
      EXPECT_EQ(problem, "the iteration count is not decimal digits from 1 to 10000000") << stored;
    }
  }
  std::string problem;
  // One above the limit is refused with a message of its own.
  EXPECT_EQ(ReadStoredPassword("pbkdf2_sha256$10000001$NaCl$" + kDjangoHash, problem),
            std::nullopt);
  EXPECT_EQ(problem, "the iteration count is above 10000000, the most a check spends");
  // Twenty-three digits, beyond any 64-bit count, are refused too.
  EXPECT_EQ(ReadStoredPassword("$pbkdf2-sha256$99999999999999999999999$00$" + kHex64, problem),
            std::nullopt);
  // Leading zeros are still digits: "0010" reads as 10, so "00" fails only for being zero.
  EXPECT_TRUE(ReadStoredPassword("$pbkdf2-sha256$0010$00$" + kHex64, problem).has_value());
}

TEST(StoredPasswordTest, MadeInEachFormAndCheckedBack) {
  for (const StoredForm form : {StoredForm::kEngines, StoredForm::kPasslib, StoredForm::kDjango}) {
    SCOPED_TRACE(static_cast<int>(form));
    const std::string text = brevimo_tool::MakeStoredPassword("hunter2", 10, form);
    std::string problem;
    const std::optional<StoredPassword> stored = ReadStoredPassword(text, problem);
    ASSERT_TRUE(stored.has_value()) << text << ": " << problem;
    EXPECT_EQ(stored->form, form);
    EXPECT_EQ(stored->iterations, 10);
    // The made text reads back into its own form and count, and accepts the password it was made
    // from but not one differing by a character.
    EXPECT_TRUE(brevimo_tool::CheckPassword("hunter2", *stored));
    EXPECT_FALSE(brevimo_tool::CheckPassword("hunter3", *stored));
    // Two makes of the same password and count differ, as each draws a new salt.
    EXPECT_NE(brevimo_tool::MakeStoredPassword("hunter2", 10, form), text) << "a fresh salt";
  }
  EXPECT_EQ(brevimo_tool::ParseStoredForm("django"), StoredForm::kDjango);
  // Form names match only in their exact case.
  EXPECT_EQ(brevimo_tool::ParseStoredForm("Django"), std::nullopt);
}

}  // namespace
