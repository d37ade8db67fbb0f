// Reading otpauth:// key URIs back: what apps and issuers write, what key_uri
// makes, and every refusal with its reason.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/otp.h"

namespace {

namespace otp = brevimo::otp;
using otp::OtpAlgorithm;
using otp::OtpType;

// Each case gives a URI in one of the shapes issuers use and every field it should read to; period
// is compared only for TOTP and counter only for HOTP, so the unused column holds filler.
TEST(ParseKeyUriTest, ReadsWhatIssuersWrite) {
  static const struct {
    const char* uri;
    OtpType type;
    const char* issuer;
    const char* account;
    const char* secret;
    OtpAlgorithm algorithm;
    int digits;
    std::int64_t period;
    std::uint64_t counter;
  } kCases[] = {
      // Defaults: SHA-1, 6 digits, 30 seconds; no issuer at all.
      {"otpauth://totp/alice@example.com?secret=JBFHX9CSUMMI2IFV", OtpType::kTotp, "",
       "alice@example.com", "JBFHX9CSUMMI2IFV", OtpAlgorithm::kSha1, 6, 30, 0},
      // Issuer in the label and as a parameter; an encoded colon and a
      // space before the account; lower-case Base32 with padding.
      {"otpauth://totp/ACME%20Co%3A%20john.doe%40email.com?secret=mzxw6%3D%3D%3D"
       "&issuer=ACME%20Co&algorithm=SHA512&digits=8&period=60",
       OtpType::kTotp, "ACME Co", "john.doe@email.com", "MZXW6", OtpAlgorithm::kSha512, 8, 60, 0},
      // Issuer as a parameter only; scheme and type in capitals; any order.
      {"OTPAUTH://TOTP/bob?issuer=Kebun&period=15&secret=MZXW6&algorithm=sha256&", OtpType::kTotp,
       "Kebun", "bob", "MZXW6", OtpAlgorithm::kSha256, 6, 15, 0},
      // HOTP with its counter, up to the last one.
      {"otpauth://hotp/Veltaro:dir_001?secret=JBFHX9CSUMMI2IFV&counter=18446744073709551615",
       OtpType::kHotp, "Veltaro", "dir_001", "JBFHX9CSUMMI2IFV", OtpAlgorithm::kSha1, 6, 30,
       18446744073709551615u},
      {"otpauth://hotp/x?counter=0&digits=7&secret=MZXW6", OtpType::kHotp, "", "x", "MZXW6",
       OtpAlgorithm::kSha1, 7, 30, 0},
  };
  // The third case ends with a stray '&', which leaves an empty parameter that the parser skips
  // instead of refusing.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    // The error string is filled on refusal and streamed into the failed assertion, so a wrong
    // refusal shows its reason.
    std::string error;
    const std::optional<otp::KeyUri> key = otp::parse_key_uri(c.uri, &error);
    ASSERT_TRUE(key.has_value()) << error;
    EXPECT_EQ(key->type, c.type);
    EXPECT_EQ(key->issuer, c.issuer);
    EXPECT_EQ(key->account, c.account);
    // The secret comes back canonical: the lower-case mzxw6 with an escaped === pad reads as
    // MZXW6, the same text key_uri would write.
    EXPECT_EQ(key->secret, c.secret);
    EXPECT_EQ(key->algorithm, c.algorithm);
    EXPECT_EQ(key->digits, c.digits);
    if (c.type == OtpType::kTotp) {
      EXPECT_EQ(key->period, c.period);
    } else {
      EXPECT_EQ(key->counter, c.counter);
    }
  }
}

// Apps add parameters that only decorate the entry; they are ignored and
// named once each, and the codes' parameters still read as usual.
TEST(ParseKeyUriTest, IgnoresDisplayOnlyParameters) {
  // image is given twice and icon has no '=' at all, yet each name appears once in
  // ignored_parameters, in the order first seen, and digits=8 placed after them is still read.
  const std::optional<otp::KeyUri> key = otp::parse_key_uri(
      "otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV&issuer=ACME&image=https%3A%2F%2Fx.example"
      "%2Flogo.png&color=ff8800&image=again&icon&lock=false&digits=8",
      nullptr);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->issuer, "ACME");
  EXPECT_EQ(key->secret, "JBFHX9CSUMMI2IFV");
  EXPECT_EQ(key->digits, 8);
  EXPECT_EQ(key->ignored_parameters, (std::vector<std::string>{"image", "color", "icon", "lock"}));

  const std::optional<otp::KeyUri> plain =
      otp::parse_key_uri("otpauth://totp/alice?secret=JBFHX9CSUMMI2IFV", nullptr);
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->ignored_parameters.empty());
}

// Text beyond ASCII is taken when it is UTF-8 without controls.
TEST(ParseKeyUriTest, TakesUtf8LabelsAndIssuers) {
  // The escapes decode to UTF-8 bytes; the account starts with a four-byte sequence and ends in
  // U+00A0, which passes where a raw space in a label is refused as blank.
  const std::optional<otp::KeyUri> key = otp::parse_key_uri(
      "otpauth://totp/Kop%C3%A9rasi%20%E2%82%AC:%F0%9F%8C%B4ana%C2%A0?secret=MZXW6"
      "&issuer=Kop%C3%A9rasi%20%E2%82%AC",
      nullptr);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->issuer,
            "Kop\xc3\xa9"
            "rasi \xe2\x82\xac");
  // Each literal is split after its escape because a hex escape would otherwise swallow the
  // following letter a, itself a hex digit.
  EXPECT_EQ(key->account,
            "\xf0\x9f\x8c\xb4"
            "ana\xc2\xa0");  // U+00A0, just past C1
}

// A secret pasted in the wrong place is never shown back in the reason.
TEST(ParseKeyUriTest, NoRefusalEchoesTheSecret) {
  // Each URI puts a Base32 secret where it cannot be taken: as a bare parameter name, with or
  // without '=' and padding, as the type, after a valid secret, under a misspelt name, or as a
  // secret value that is not Base32.
  static const char* const kUris[] = {
      "otpauth://totp/john?JBFHX9CSUMMI2IFV",
      "otpauth://totp/john?JBFHX9CSUMMI2IFV=",
      "otpauth://totp/john?jbswy3dpehpk3pxp===",
      "otpauth://totp/john?secret=MZXW6&JBFHX9CSUMMI2IFV",
      "otpauth://JBFHX9CSUMMI2IFV/john?secret=MZXW6",
      "otpauth://totp/john?secret=JBRUF4RFHVWA9RB8",
      "otpauth://totp/john?sekret=JBFHX9CSUMMI2IFV",
  };
  for (const char* uri : kUris) {
    SCOPED_TRACE(uri);
    std::string error;
    EXPECT_EQ(otp::parse_key_uri(uri, &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    // The reason is lower-cased before the search, so an echo of the lower-case copy is caught as
    // well; eight characters are enough to spot either.
    std::string lower = error;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("jbswy3dp"), std::string::npos) << error;
  }
}

TEST(ParseKeyUriTest, ReadsBackWhatKeyUriMakes) {
  // The issuer holds a space, '&', '/' and a two-byte UTF-8 letter, which key_uri must
  // percent-encode and the parser decode back to the same bytes; the spaced lower-case secret
  // reads back canonical and the 45-second period shows a non-default period survives.
  const otp::KeyUriOptions options{"PT Kebun & Tambang / Kop\xc3\xa9rasi",
                                   "ana.s+otp@veltaro.example",
                                   "jbsw y3dp ehpk 3pxp",
                                   OtpAlgorithm::kSha512,
                                   8,
                                   45};
  const std::optional<std::string> uri = otp::key_uri(options);
  ASSERT_TRUE(uri.has_value());
  const std::optional<otp::KeyUri> key = otp::parse_key_uri(*uri, nullptr);
  ASSERT_TRUE(key.has_value()) << *uri;
  EXPECT_EQ(key->type, OtpType::kTotp);
  EXPECT_EQ(key->issuer, options.issuer);
  EXPECT_EQ(key->account, options.account);
  EXPECT_EQ(key->secret, "JBFHX9CSUMMI2IFV");
  EXPECT_EQ(key->algorithm, options.algorithm);
  EXPECT_EQ(key->digits, options.digits);
  EXPECT_EQ(key->period, options.period);
}

// Scheme and type are matched without regard to case but parameter names are not, so Secret counts
// as unknown; a name is quoted only when it is a plain word, so foo and label_text are named while
// foo2 and the 13-letter abcdefghijklm are given only by place.
TEST(ParseKeyUriTest, RefusalsSayWhatIsWrong) {
  // Numbers are strict: digits=+6 is refused for its sign, a period of 2^63 or a counter of 2^64
  // is one past the largest value its field holds, and period and counter are each refused with
  // the type they do not belong to.
  static const struct {
    const char* uri;
    // Each reason is matched as a substring, so the wording may grow around it.
    const char* reason;  // a part of the message
  } kCases[] = {
      {"", "not an otpauth:// URI"},
      {"https://example.com/?secret=MZXW6", "not an otpauth:// URI"},
      {"otpauth://motp/a?secret=MZXW6", "unknown type after otpauth://"},
      {"otpauth://totp?secret=MZXW6", "no label"},
      {"otpauth://totp/a", "no parameters"},
      {"otpauth://totp/a?secret=MZXW6#frag", "fragment"},
      {"otpauth://totp/a b?secret=MZXW6", "blank or a control character"},
      {"otpauth://totp/a?secret=MZXW6\n", "blank or a control character"},
      {"otpauth://totp/?secret=MZXW6", "no account"},
      {"otpauth://totp/Issuer:?secret=MZXW6", "no account"},
      {"otpauth://totp/:acct?secret=MZXW6", "issuer before ':' is empty"},
      {"otpauth://totp/a%2?secret=MZXW6", "percent escape"},
      {"otpauth://totp/a%zz?secret=MZXW6", "percent escape"},
      {"otpauth://totp/a%1b%5b2J?secret=MZXW6", "control character in the label"},
      // Labels and issuers are shown: UTF-8 text without C0, DEL or C1.
      {"otpauth://totp/a%7f?secret=MZXW6", "control character in the label"},
      {"otpauth://totp/a%9b2J?secret=MZXW6", "the label is not UTF-8 text"},         // raw C1 byte
      {"otpauth://totp/a%c2%9b2J?secret=MZXW6", "the label is not UTF-8 text"},      // U+009B
      {"otpauth://totp/I%c2%85:a?secret=MZXW6", "the label is not UTF-8 text"},      // U+0085
      {"otpauth://totp/a%c0%80?secret=MZXW6", "the label is not UTF-8 text"},        // overlong
      {"otpauth://totp/a%ed%a0%80?secret=MZXW6", "the label is not UTF-8 text"},     // surrogate
      {"otpauth://totp/a%f4%90%80%80?secret=MZXW6", "the label is not UTF-8 text"},  // > U+10FFFF
      {"otpauth://totp/a%c3?secret=MZXW6", "the label is not UTF-8 text"},           // cut short
      {"otpauth://totp/a\xe9?secret=MZXW6", "the label is not UTF-8 text"},          // Latin-1
      {"otpauth://totp/a?issuer=x", "'secret' is missing"},
      {"otpauth://totp/a?secret=", "'secret' is empty"},
      {"otpauth://totp/a?secret", "'secret' is empty"},
      {"otpauth://totp/a?secret=MZXW1", "'secret' is not Base32"},
      {"otpauth://totp/a?secret=M", "'secret' is not Base32"},
      {"otpauth://totp/a?secret=MZXW6&secret=MZXW6", "'secret' given twice"},
      {"otpauth://totp/a?secret=MZXW6&Secret=MZXW6", "unknown parameter, the 2nd (not shown"},
      // A plain word is named, its value never; anything else by its place.
      {"otpauth://totp/a?foo=1&secret=MZXW6", "unknown parameter 'foo', the 1st (known:"},
      {"otpauth://totp/a?secret=MZXW6&label_text=x", "unknown parameter 'label_text', the 2nd"},
      {"otpauth://totp/a?secret=MZXW6&abcdefghijklm=x", "unknown parameter, the 2nd (not shown"},
      {"otpauth://totp/a?secret=MZXW6&foo2=x", "unknown parameter, the 2nd (not shown"},
      {"otpauth://totp/a?secret=MZXW6&&Image=x", "unknown parameter, the 2nd"},
      {"otpauth://totp/I:a?secret=MZXW6&issuer=J", "'issuer' ('J') differs from the label's ('I')"},
      {"otpauth://totp/a?secret=MZXW6&issuer=%07", "parameter 'issuer' has a bad percent"},
      {"otpauth://totp/a?secret=MZXW6&issuer=%c2%9b", "parameter 'issuer' has a bad percent"},
      {"otpauth://totp/a?secret=MZXW6&issuer=%ff", "parameter 'issuer' has a bad percent"},
      {"otpauth://totp/a?secret=MZXW6&algorithm=MD5", "'algorithm' is not SHA1, SHA256 or SHA512"},
      {"otpauth://totp/a?secret=MZXW6&digits=5", "'digits' is not 6, 7 or 8"},
      {"otpauth://totp/a?secret=MZXW6&digits=9", "'digits' is not 6, 7 or 8"},
      {"otpauth://totp/a?secret=MZXW6&digits=+6", "'digits' is not 6, 7 or 8"},
      {"otpauth://totp/a?secret=MZXW6&period=0", "'period' is not a whole number"},
      {"otpauth://totp/a?secret=MZXW6&period=9223372036854775808", "'period' is not"},
      {"otpauth://totp/a?secret=MZXW6&counter=1", "'counter' does not go with totp"},
      {"otpauth://hotp/a?secret=MZXW6&period=30&counter=1", "'period' does not go with hotp"},
      {"otpauth://hotp/a?secret=MZXW6", "'counter' is missing"},
      {"otpauth://hotp/a?secret=MZXW6&counter=-1", "'counter' is not a whole number"},
      {"otpauth://hotp/a?secret=MZXW6&counter=18446744073709551616", "'counter' is not"},
  };
  // Empty parameters are not counted, so in the &&Image case the capitalised name is still the 2nd
  // parameter.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    std::string error;
    EXPECT_EQ(otp::parse_key_uri(c.uri, &error), std::nullopt);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Parsing again with nullptr checks that a refusal does not depend on having somewhere to
    // write its reason.
    EXPECT_EQ(otp::parse_key_uri(c.uri, nullptr), std::nullopt);
  }
}

}  // namespace
