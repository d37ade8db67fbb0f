// Enrolment for the standard one-time codes: random secrets and the
// otpauth:// key URI.
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/otp.h"

namespace {

using brevimo::otp::OtpAlgorithm;
namespace otp = brevimo::otp;

// ---------------------------------------------------------------------------
// Random secrets and the key URI

TEST(GenerateSecretTest, RandomBase32OfTheAskedLength) {
  // Called with no argument, generate_secret gives 20 bytes, and 20 * 8 = 160 bits is exactly 32
  // five-bit Base32 digits, so the text has no padding and no partial digit.
  const std::string secret = otp::generate_secret();
  EXPECT_EQ(secret.size(), 32u);  // 160 bits
  ASSERT_TRUE(otp::base32_decode(secret).has_value());
  EXPECT_EQ(otp::base32_decode(secret)->size(), 20u);
  // Encoding the decoded bytes again must give the same text, so the secret is already in the form
  // base32_encode writes: upper case, no spaces, no padding.
  EXPECT_EQ(otp::base32_encode(otp::base32_decode(secret)->data(), 20), secret);  // canonical

  // 160 random bits never repeat in practice.
  std::set<std::string> seen;
  // A set keeps one copy of each value, so a single repeat among the twenty draws would leave its
  // size below 20.
  for (int i = 0; i < 20; ++i) seen.insert(otp::generate_secret());
  EXPECT_EQ(seen.size(), 20u);

  // The argument is a count of bytes, taken from 1 to 1024 inclusive; 0, 1025 and the largest
  // size_t all give an empty string instead of a secret.
  EXPECT_EQ(otp::base32_decode(otp::generate_secret(1))->size(), 1u);
  EXPECT_EQ(otp::base32_decode(otp::generate_secret(1024))->size(), 1024u);
  EXPECT_EQ(otp::generate_secret(0), "");
  EXPECT_EQ(otp::generate_secret(1025), "");
  EXPECT_EQ(otp::generate_secret(std::numeric_limits<std::size_t>::max()), "");
}

// Options that give only issuer, account and secret fall back to SHA1, 6 digits and a 30-second
// period, as the first case shows; the issuer is written both before the label's colon and as the
// issuer parameter.
TEST(KeyUriTest, LabelAndParameters) {
  static const struct {
    otp::KeyUriOptions options;
    const char* uri;
  } kCases[] = {
      {{"Veltaro", "dir_001", "JBFHX9CSUMMI2IFV"},
       "otpauth://totp/Veltaro:dir_001?secret=JBFHX9CSUMMI2IFV&issuer=Veltaro"
       "&algorithm=SHA1&digits=6&period=30"},
      // Reserved characters, spaces and UTF-8 are percent-encoded; the
      // secret is written in canonical form.
      {{"PT Kebun & Tambang", "ana.s+otp@veltaro.example", "jbsw y3dp ehpk 3pxp",
        OtpAlgorithm::kSha256, 8, 60},
       "otpauth://totp/PT%20Kebun%20%26%20Tambang:ana.s%2Botp%40veltaro.example"
       "?secret=JBFHX9CSUMMI2IFV&issuer=PT%20Kebun%20%26%20Tambang"
       "&algorithm=SHA256&digits=8&period=60"},
      {{"Kop\xc3\xa9rasi/Ku?", "~a_b-c.d", "MZXW6===", OtpAlgorithm::kSha1, 7, 1},
       "otpauth://totp/Kop%C3%A9rasi%2FKu%3F:~a_b-c.d?secret=MZXW6&issuer=Kop%C3%A9rasi%2FKu%3F"
       "&algorithm=SHA1&digits=7&period=1"},
      // HOTP: the next counter in place of the period, which is not used.
      {{"Veltaro", "dir_001", "JBFHX9CSUMMI2IFV", OtpAlgorithm::kSha512, 8, 0, otp::OtpType::kHotp,
        18446744073709551615u},
       "otpauth://hotp/Veltaro:dir_001?secret=JBFHX9CSUMMI2IFV&issuer=Veltaro"
       "&algorithm=SHA512&digits=8&counter=18446744073709551615"},
      {{"Veltaro", "dir_001", "JBFHX9CSUMMI2IFV", OtpAlgorithm::kSha1, 6, 30, otp::OtpType::kHotp,
        0},
       "otpauth://hotp/Veltaro:dir_001?secret=JBFHX9CSUMMI2IFV&issuer=Veltaro"
       "&algorithm=SHA1&digits=6&counter=0"},
  };
  // Each URI is checked twice: against the exact expected text, and by reading it back with
  // parse_key_uri, which takes nullptr when the reason for a refusal is not wanted.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(otp::key_uri(c.options), c.uri);
    // What key_uri makes reads back the same.
    const std::optional<otp::KeyUri> key = otp::parse_key_uri(c.uri, nullptr);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->type, c.options.type);
    EXPECT_EQ(key->digits, c.options.digits);
    EXPECT_EQ(key->algorithm, c.options.algorithm);
    // Only HOTP URIs carry a counter, so it is compared only for them; the last case shows that a
    // counter of 0 is still written rather than left out.
    if (c.options.type == otp::OtpType::kHotp) {
      EXPECT_EQ(key->counter, c.options.counter);
    }
  }
}

// The text a label or issuer may hold: UTF-8 (RFC 3629) without C0, DEL or
// C1 controls, checked at each edge.
TEST(KeyUriTest, LabelTextIsUtf8WithoutControls) {
  // Each case probes one edge, the last value before or the first after a forbidden range, or one
  // way UTF-8 can be malformed; taken is whether is_label_text accepts the text.
  static const struct {
    const char* name;
    std::string text;
    bool taken;
  } kCases[] = {
      {"empty", "", true},
      {"ASCII", "PT Brevimo ~", true},
      {"U+001F", "a\x1f", false},
      {"U+007F, DEL", "a\x7f", false},
      {"U+0080, first C1", "a\xc2\x80", false},
      {"U+009F, last C1", "a\xc2\x9f", false},
      {"U+00A0", "a\xc2\xa0", true},
      {"U+20AC", "\xe2\x82\xac", true},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", true},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"surrogate U+D800", "\xed\xa0\x80", false},
      {"overlong '/'", "\xc0\xaf", false},
      {"overlong U+0800", "\xe0\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"cut short", "a\xe2\x82", false},
      {"raw C1 byte", "a\x9b", false},
      {"0xff", "\xff", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // U+00A0 and U+10FFFF are accepted while U+009F and the first value above U+10FFFF are
    // refused, so both ends of the C1 range and the top of Unicode are pinned.
    EXPECT_EQ(otp::is_label_text(c.text), c.taken);
  }
}

// good must produce a URI first, so each refusal below comes from the single field its case spoils
// and not from the base options.
TEST(KeyUriTest, RefusesBadParameters) {
  const otp::KeyUriOptions good{"Veltaro", "dir_001", "JBFHX9CSUMMI2IFV"};
  ASSERT_TRUE(otp::key_uri(good).has_value());
  static const struct {
    const char* name;
    // A lambda with no captures converts to this plain function pointer, which lets the spoiling
    // steps sit in a static table.
    void (*spoil)(otp::KeyUriOptions&);
  } kCases[] = {
      {"empty issuer", [](otp::KeyUriOptions& o) { o.issuer.clear(); }},
      {"empty account", [](otp::KeyUriOptions& o) { o.account.clear(); }},
      {"colon in issuer", [](otp::KeyUriOptions& o) { o.issuer = "Vel:taro"; }},
      {"colon in account", [](otp::KeyUriOptions& o) { o.account = "dir:001"; }},
      // What parse_key_uri would refuse to read back.
      {"C1 control in issuer", [](otp::KeyUriOptions& o) { o.issuer = "Vel\xc2\x9btaro"; }},
      {"escape in account", [](otp::KeyUriOptions& o) { o.account = "dir\x1b[2J"; }},
      {"Latin-1 in account", [](otp::KeyUriOptions& o) { o.account = "Jos\xe9"; }},
      {"empty secret", [](otp::KeyUriOptions& o) { o.secret.clear(); }},
      {"secret not Base32", [](otp::KeyUriOptions& o) { o.secret = "JBRUF4RFHVWA9RB8"; }},
      {"5 digits", [](otp::KeyUriOptions& o) { o.digits = 5; }},
      {"9 digits", [](otp::KeyUriOptions& o) { o.digits = 9; }},
      {"period 0", [](otp::KeyUriOptions& o) { o.period = 0; }},
  };
  // Each case spoils a fresh copy of good, so no change carries into the next case; a colon is
  // refused in issuer and account because the colon is what splits the label.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    otp::KeyUriOptions options = good;
    c.spoil(options);
    EXPECT_EQ(otp::key_uri(options), std::nullopt);
  }
}

}  // namespace
