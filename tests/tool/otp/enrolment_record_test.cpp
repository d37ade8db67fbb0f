// Enrolment records written and read back, the settings of a record beside
// the options, the file names of imported records, and the decoder of
// authenticator exports.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "tool/otp/enrolment_record.h"
#include "tool/otp/migration_export.h"
#include "tool/otp/otp_options.h"
#include "tool/otp/record_name.h"

namespace {

namespace otp = brevimo::otp;
using brevimo_tool::GivenCode;
using brevimo_tool::RecordName;
using brevimo_tool::RecordUri;
using brevimo_tool::SecretFile;

otp::KeyUri Key(std::string issuer, std::string account, otp::OtpType type = otp::OtpType::kTotp) {
  otp::KeyUri key;
  key.issuer = std::move(issuer);
  key.account = std::move(account);
  key.secret = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
  key.type = type;
  return key;
}

TEST(EnrolmentRecordTest, WrittenAsNewPrintsItAndReadBackTheSame) {
  // With an issuer and no ':' the record is key_uri's URI, which 'otp new'
  // prints.
  const otp::KeyUri plain = Key("PT Brevimo", "dir@x.id");
  const otp::KeyUriOptions options{plain.issuer, plain.account, plain.secret};
  std::string error;
  EXPECT_EQ(RecordUri(plain, error), otp::key_uri(options));

  // Every other label reads back as it was: no issuer, an issuer with ':'
  // (kept as a parameter), an account with ':' behind an issuer.
  static const struct {
    const char* issuer;
    const char* account;
    const char* uri_before_secret;
  } kCases[] = {
      {"", "alice", "otpauth://hotp/alice?"},
      {"ACME:Lab", "bob", "otpauth://hotp/bob?"},
      {"ACME", "ops:bob", "otpauth://hotp/ACME:ops%3Abob?"},
      {"Kop\xc3\xa9", "ana s", "otpauth://hotp/Kop%C3%A9:ana%20s?"},
      // Readers drop blanks after the label's colon: such an account stands
      // alone.
      {"ACME", " lead", "otpauth://hotp/%20lead?"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri_before_secret);
    otp::KeyUri key = Key(c.issuer, c.account, otp::OtpType::kHotp);
    key.algorithm = otp::OtpAlgorithm::kSha512;
    key.digits = 7;
    key.counter = 18446744073709551615u;
    const std::optional<std::string> uri = RecordUri(key, error);
    ASSERT_TRUE(uri.has_value()) << error;
    EXPECT_EQ(uri->rfind(c.uri_before_secret, 0), 0u) << *uri;
    const std::optional<otp::KeyUri> back = brevimo_tool::ReadRecord(*uri, error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->issuer, key.issuer);
    EXPECT_EQ(back->account, key.account);
    EXPECT_EQ(back->secret, key.secret);
    EXPECT_EQ(back->algorithm, key.algorithm);
    EXPECT_EQ(back->digits, key.digits);
    EXPECT_EQ(back->counter, key.counter);
  }
  // An account with ':' needs an issuer without one before it.
  EXPECT_EQ(RecordUri(Key("", "a:b"), error), std::nullopt);
  EXPECT_NE(error.find("no record can keep the account 'a:b'"), std::string::npos) << error;
  EXPECT_EQ(RecordUri(Key("I:J", "a:b"), error), std::nullopt);
}

TEST(EnrolmentRecordTest, RecordsAreToldFromBareSecrets) {
  EXPECT_TRUE(brevimo_tool::IsRecordText("otpauth://totp/a?secret=MZXW6"));
  EXPECT_TRUE(brevimo_tool::IsRecordText("OTPAUTH://TOTP/a"));
  EXPECT_FALSE(brevimo_tool::IsRecordText("JBSWY3DPEHPK3PXP"));
  EXPECT_FALSE(brevimo_tool::IsRecordText("otpaut"));
  std::string error;
  EXPECT_EQ(brevimo_tool::ReadRecord("otpauth://totp/a?secret=MZXW6\notpauth://", error),
            std::nullopt);
  EXPECT_NE(error.find("a record is one line"), std::string::npos);
  const std::optional<otp::KeyUri> decorated =
      brevimo_tool::ReadRecord("otpauth://totp/a?secret=MZXW6&image=x&lock=true", error);
  ASSERT_TRUE(decorated.has_value()) << error;
  EXPECT_TRUE(decorated->ignored_parameters.empty());
}

// Settle: a record's settings, options that agree, --counter in place of
// the record's; a bare secret's options with their defaults.
TEST(EnrolmentRecordTest, SettleKeepsTheRecordAndTheOptionsApart) {
  SecretFile file;
  file.key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  otp::KeyUri record = Key("ACME", "bob", otp::OtpType::kHotp);
  record.digits = 8;
  record.counter = 41;
  file.record = record;
  std::string error;
  GivenCode given;
  given.digits = 8;
  given.hotp = true;
  std::optional<otp::KeyUri> settled = brevimo_tool::Settle(file, "f", given, error);
  ASSERT_TRUE(settled.has_value()) << error;
  EXPECT_EQ(settled->counter, 41u);
  EXPECT_EQ(settled->secret, otp::base32_encode(file.key.data(), file.key.size()));
  given.counter = 7;
  settled = brevimo_tool::Settle(file, "f", given, error);
  ASSERT_TRUE(settled.has_value()) << error;
  EXPECT_EQ(settled->counter, 7u);
  given.algorithm = otp::OtpAlgorithm::kSha256;
  EXPECT_EQ(brevimo_tool::Settle(file, "f", given, error), std::nullopt);
  EXPECT_EQ(error, "f: the record has the algorithm SHA1; --algorithm SHA256 contradicts it");

  SecretFile bare;
  bare.key = file.key;
  GivenCode defaults;
  settled = brevimo_tool::Settle(bare, "f", defaults, error);
  ASSERT_TRUE(settled.has_value()) << error;
  EXPECT_EQ(settled->type, otp::OtpType::kTotp);
  EXPECT_EQ(settled->digits, 6);
  EXPECT_EQ(settled->period, 30);
  defaults.counter = 3;
  EXPECT_EQ(brevimo_tool::Settle(bare, "f", defaults, error), std::nullopt);
  EXPECT_EQ(error, "--counter goes with --hotp");
}

TEST(RecordNameTest, SafeForAnyFileSystem) {
  static const struct {
    const char* issuer;
    const char* account;
    const char* name;
  } kCases[] = {
      {"ACME", "alice@example.com", "ACME_alice@example.com"},
      {"", "alice", "alice"},
      {"PT Brevimo", "dir/exec", "PT_Brevimo_dir_exec"},
      {".hidden", "x", "_hidden_x"},
      {"", "..", "__"},
      {"", "-rf", "_rf"},
      {"", "name.", "name_"},
      {"a:b*c?d\"e<f>g|h\\i", "j", "a_b_c_d_e_f_g_h_i_j"},
      {"", "con", "_con"},
      {"", "NUL.txt", "_NUL.txt"},
      {"", "com1", "_com1"},
      {"", "COM10", "COM10"},
      {"Kop\xc3\xa9rasi", "\xf0\x9f\x8c\xb4", "Kop\xc3\xa9rasi_\xf0\x9f\x8c\xb4"},
      {"", "", "account"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RecordName(c.issuer, c.account), c.name) << c.name;
  }
  // Long names are cut on a character's boundary.
  const std::string long_name = RecordName("", std::string(99, 'a') + "\xc3\xa9" + "b");
  EXPECT_EQ(long_name, std::string(99, 'a'));
  EXPECT_EQ(RecordName("", std::string(300, 'x')).size(), brevimo_tool::kLongestRecordName);
}

// The wire format, byte by byte: an account of every field, unknown fields
// of each wire type, and what is not a message.
TEST(MigrationExportTest, DecodesTheWireFormat) {
  const std::string account =
      "\x0a\x0a"
      "0123456789"  // 1: secret, 10 bytes
      "\x12\x08"
      "ACME:bob"  // 2: name
      "\x1a\x04"
      "ACME"                      // 3: issuer
      "\x20\x03"                  // 4: algorithm SHA-512
      "\x28\x02"                  // 5: digits eight
      "\x30\x01"                  // 6: type HOTP
      "\x38\x80\x80\x80\x80\x10"  // 7: counter 2^32
      "\x48\x05"                  // 9: unknown varint
      "\x55"
      "abcd"  // 10: unknown fixed32
      "\x59"
      "abcdefgh";  // 11: unknown fixed64
  // The batch fields, 2 to 5, which the decoder passes over.
  const std::string batch("\x10\x01\x18\x01\x20\x00\x28\x07", 8);
  const std::string payload =
      "\x0a" + std::string(1, static_cast<char>(account.size())) + account + batch;
  std::string error;
  const std::optional<std::vector<otp::KeyUri>> keys = brevimo_tool::DecodeMigrationPayload(
      reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), error);
  ASSERT_TRUE(keys.has_value()) << error;
  ASSERT_EQ(keys->size(), 1u);
  const otp::KeyUri& key = keys->front();
  EXPECT_EQ(key.secret,
            otp::base32_encode(reinterpret_cast<const std::uint8_t*>("0123456789"), 10));
  EXPECT_EQ(key.issuer, "ACME");
  EXPECT_EQ(key.account, "bob");
  EXPECT_EQ(key.algorithm, otp::OtpAlgorithm::kSha512);
  EXPECT_EQ(key.digits, 8);
  EXPECT_EQ(key.type, otp::OtpType::kHotp);
  EXPECT_EQ(key.counter, 4294967296u);

  static const struct {
    std::string payload;
    const char* reason;
  } kRefused[] = {
      {"", "holds no account"},
      {"\x0a", "cut short"},
      {"\x0a\x05\x0a\x03", "cut short"},
      {"\x0b", "cut short"},                                          // a group
      {std::string("\x00\x01", 2), "cut short"},                      // field number 0
      {"\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02", "cut short"},  // past 64 bits
      {"\x0a\x02\x08\x01", "field 1 is not of bytes"},
      {"\x0a\x03\x22\x01x", "field 4 is not a number"},
      {std::string("\x0a\x02\x0b\x00", 4), "a field is cut short or malformed"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(brevimo_tool::DecodeMigrationPayload(
                  reinterpret_cast<const std::uint8_t*>(c.payload.data()), c.payload.size(), error),
              std::nullopt);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // The URI around it: its scheme in any case, the data percent-encoded.
  const std::optional<std::vector<otp::KeyUri>> from_uri = brevimo_tool::DecodeMigrationUri(
      "OTPAUTH-MIGRATION://offline?data=ChIKBTAxMjM0EgNib2IgASgBMAI%3D", error);
  ASSERT_TRUE(from_uri.has_value()) << error;
  EXPECT_EQ(from_uri->front().account, "bob");
  EXPECT_TRUE(brevimo_tool::IsMigrationUri("otpauth-migration://x"));
  EXPECT_FALSE(brevimo_tool::IsMigrationUri("otpauth://totp/x"));
}

}  // namespace
