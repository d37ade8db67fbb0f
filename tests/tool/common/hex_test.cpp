// The tool's hexadecimal codec: digests written in lower case, digests of
// checksum lists read exactly, secrets read with spaces between the digits.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/common/hex.h"

namespace {

using brevimo_tool::DecodeHexExactly;
using brevimo_tool::HexDecode;
using brevimo_tool::ToHex;
using Bytes = std::vector<std::uint8_t>;

// All 256 byte values are written as 512 lower-case digits, two per byte in order. Both the
// lower-case and the upper-case forms must then read back through both readers.
TEST(HexTest, EveryByteWrittenInLowerCaseReadsBackInEitherCase) {
  Bytes all(256);
  // Byte i holds the value i, so the text starts "00010203", and offset 504 (byte 252) starts
  // "fcfdfeff".
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::string text = ToHex(all.data(), all.size());
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(504), "fcfdfeff");
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);

  std::string upper = text;
  // The char is cast to unsigned char before toupper, because a negative argument is undefined
  // behaviour.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& form : {text, upper}) {
    Bytes exact(256);
    EXPECT_TRUE(DecodeHexExactly(form, exact.data(), exact.size()));
    EXPECT_EQ(exact, all);
    EXPECT_EQ(HexDecode(form), std::optional<Bytes>(all));
  }
}

// Reading into 2 bytes needs exactly 4 hex digits. Three or five digits, a space, a non-hex
// character, a high byte, or empty text all fail; "0aFf" gives 0x0a and 0xff.
TEST(HexTest, ExactReadingTakesTwoDigitsPerByteAndNothingElse) {
  static const struct {
    const char* text;
    bool read;
  } kCases[] = {
      {"0aFf", true},  {"0af", false},     {"0aff0", false}, {"0a f", false},
      {"0agf", false}, {"0a\377f", false}, {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::uint8_t bytes[2] = {};
    EXPECT_EQ(DecodeHexExactly(c.text, bytes, 2), c.read);
    // The output bytes are compared only when the read succeeded.
    if (c.read) {
      EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{0x0a, 0xff}));
    }
  }
}

// HexDecode drops spaces anywhere, even between the two digits of one byte: " 3 1 3 2 " gives 0x31
// 0x32. Blank text gives empty bytes, not nullopt.
TEST(HexTest, SecretsSkipSpacesAndRefuseAnythingElse) {
  static const struct {
    const char* text;
    std::optional<Bytes> bytes;
  } kCases[] = {
      {"", Bytes{}},
      {"   ", Bytes{}},
      {"3132 3334", Bytes{0x31, 0x32, 0x33, 0x34}},
      {" 3 1 3 2 ", Bytes{0x31, 0x32}},
      {"aBcD", Bytes{0xab, 0xcd}},
      {"313", std::nullopt},     // an odd count of digits
      {"31\t32", std::nullopt},  // a space is the only separator
      {"31\n", std::nullopt},    // so is a line end
      {"0x31", std::nullopt},
      {"3g", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexDecode(c.text), c.bytes);
  }
}

}  // namespace
