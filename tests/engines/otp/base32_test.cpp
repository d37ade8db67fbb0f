// Base32, the text of one-time-code secrets: the known answers of RFC 4648
// and what the decoder forgives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/otp.h"

namespace {

namespace otp = brevimo::otp;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---------------------------------------------------------------------------
// Base32

TEST(Base32Test, Rfc4648Vectors) {
  // RFC 4648, section 10. Encoding drops the padding; decoding takes the
  // text with or without it.
  static const struct {
    const char* bytes;
    const char* padded;
  } kCases[] = {{"", ""},
                {"f", "MY======"},
                {"fo", "MZXQ===="},
                {"foo", "MZXW6==="},
                {"foob", "MZXW6YQ="},
                {"fooba", "MZXW6YTB"},
                {"foobar", "MZXW6YTBOI======"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.padded);
    const Bytes bytes = ToBytes(c.bytes);
    const std::string padded = c.padded;
    const std::string unpadded = padded.substr(0, padded.find('='));
    EXPECT_EQ(otp::base32_encode(bytes.data(), bytes.size()), unpadded);
    EXPECT_EQ(otp::base32_decode(padded), bytes);
    EXPECT_EQ(otp::base32_decode(unpadded), bytes);
  }
}

TEST(Base32Test, DecodingIsLenientOnlyAboutCaseSpacesAndPadding) {
  static const struct {
    const char* text;
    std::optional<std::string> bytes;  // nullopt: refused
  } kCases[] = {
      {"mzxw6ytboi", "foobar"},
      {"MzXw 6YtB oI", "foobar"},
      {"  MZXW6YQ=  ", "foob"},
      {"MZXQ== ==", "fo"},  // spaces are ignored inside padding too
      {"", ""},
      {"   ", ""},
      // Characters outside the alphabet, even common look-alikes.
      {"MZXW6YT0", std::nullopt},
      {"MZXW6YT1", std::nullopt},
      {"MZXW6YT8", std::nullopt},
      {"MZXW6YTB\n", std::nullopt},
      {"MZXW\t6YTB", std::nullopt},
      {"MZXW-6YTB", std::nullopt},
      {"MZXW6YT\xc3\x84", std::nullopt},
      // Lengths no encoding has: 1, 3 or 6 digits past a group of 8.
      {"M", std::nullopt},
      {"MZX", std::nullopt},
      {"MZXW6Y", std::nullopt},
      {"MZXW6YTBM", std::nullopt},
      // Padding that does not complete the group, or with data after it.
      {"MY=", std::nullopt},
      {"MY=======", std::nullopt},
      {"MZXW6YTB========", std::nullopt},
      {"=", std::nullopt},
      {"MY======MY", std::nullopt},
      {"M=Y=====", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    const std::optional<Bytes> decoded = otp::base32_decode(c.text);
    if (c.bytes) {
      EXPECT_EQ(decoded, ToBytes(*c.bytes));
    } else {
      EXPECT_EQ(decoded, std::nullopt);
    }
  }
}

TEST(Base32Test, EveryLengthAndByteRoundTrips) {
  Bytes bytes;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(bytes.size());
    const std::string text = otp::base32_encode(bytes.data(), bytes.size());
    ASSERT_EQ(text.size(), (bytes.size() * 8 + 4) / 5);
    ASSERT_EQ(otp::base32_decode(text), bytes);
    bytes.push_back(static_cast<std::uint8_t>(i * 167 + 13));
  }
}

}  // namespace
