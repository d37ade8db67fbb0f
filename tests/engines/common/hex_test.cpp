// The engines' hexadecimal codec: strict lower-case encoding, lenient
// strtol-like decoding.
#include "engines/common/hex.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using brevimo::from_hex;
using brevimo::to_hex;
using Bytes = std::vector<std::uint8_t>;

TEST(ToHexTest, TwoLowerCaseDigitsPerByte) {
  static const struct {
    Bytes bytes;
    const char* text;
  } kCases[] = {
      {{}, ""},
      {{0x0a, 0xff}, "0aff"},
      {{0x00}, "00"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}, "0123456789abcdef"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_hex(c.bytes.data(), c.bytes.size()), c.text);
  }
  EXPECT_EQ(to_hex(nullptr, 0), "");
}

TEST(ToHexTest, EveryByteRoundTrips) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::string text = to_hex(all.data(), all.size());
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(from_hex(text), all);
}

TEST(FromHexTest, LenientPieces) {
  static const struct {
    std::string text;
    Bytes bytes;
  } kCases[] = {
      {"", {}},
      {"0aFF", {0x0a, 0xff}},
      {"abc", {0xab, 0x0c}},  // odd length: the last piece is one digit
      {"zz", {0x00}},         // no digit at all
      {"1z", {0x01}},         // stops at the first non-digit
      {"z1", {0x00}},         // ...even when a digit follows
      {"-1", {0xff}},         // negated, low 8 bits
      {"-f", {0xf1}},
      {"+f", {0x0f}},
      {"--", {0x00}},
      {"-", {0x00}},
      {" f", {0x0f}},  // leading white space skipped
      {"\tA", {0x0a}},
      {"f ", {0x0f}},
      {"  ", {0x00}},
      {"0x", {0x00}},  // the "0x" prefix contributes only its zero
      {"0X", {0x00}},
      {"0x1f", {0x00, 0x1f}},
      {std::string("\0f", 2), {0x00}},
      {std::string("f\0", 2), {0x0f}},
      {"\xff\xfe", {0x00}},
      {"12345", {0x12, 0x34, 0x05}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    EXPECT_EQ(from_hex(c.text), c.bytes);
  }
}

TEST(FromHexTest, EveryPieceReadsAsStrtolDoes) {
  // strtol on the piece's C string is the definition; compare all 65536 two-
  // character pieces and all 256 one-character ones.
  auto strtol_byte = [](const std::string& piece) {
    return static_cast<std::uint8_t>(std::strtol(piece.c_str(), nullptr, 16));
  };
  for (int first = 0; first < 256; ++first) {
    const std::string single(1, static_cast<char>(first));
    ASSERT_EQ(from_hex(single), Bytes{strtol_byte(single)}) << "piece " << first;
    for (int second = 0; second < 256; ++second) {
      const std::string piece = {static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(from_hex(piece), Bytes{strtol_byte(piece)}) << "piece " << first << "," << second;
    }
  }
}

TEST(FromHexTest, HalfTheLengthRoundedUp) {
  for (std::size_t length = 0; length <= 9; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(from_hex(std::string(length, 'q')).size(), (length + 1) / 2);
  }
}

// The single digits that to_hex and the percent-encoding of key URIs are
// built from, and the digit and shape checks the decoders use.
TEST(HexDigitTest, EachNibbleInBothCasesAndBack) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  for (unsigned nibble = 0; nibble < 16; ++nibble) {
    SCOPED_TRACE(nibble);
    EXPECT_EQ(brevimo::HexDigit(nibble, brevimo::HexLetters::kLower), kLower[nibble]);
    EXPECT_EQ(brevimo::HexDigit(nibble, brevimo::HexLetters::kUpper), kUpper[nibble]);
    EXPECT_EQ(brevimo::HexDigitValue(kLower[nibble]), static_cast<int>(nibble));
    EXPECT_EQ(brevimo::HexDigitValue(kUpper[nibble]), static_cast<int>(nibble));
  }
  // Every other byte is no digit: the masks' ranges end exactly.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (std::string("0123456789abcdefABCDEF").find(c) != std::string::npos) continue;
    EXPECT_EQ(brevimo::HexDigitValue(c), -1) << byte;
  }
}

TEST(IsLowerHexTest, OnlyTheGivenLengthOfLowerCaseDigits) {
  static const struct {
    const char* text;
    std::size_t length;
    bool lower_hex;
  } kCases[] = {
      {"", 0, true},
      {"0123456789abcdef", 16, true},
      {"0123456789abcdef", 15, false},
      {"0aff", 4, true},
      {"0aFf", 4, false},
      {"0ag0", 4, false},
      {" 0af", 4, false},
      {"0x0a", 4, false},
      {"0af", 4, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(brevimo::IsLowerHex(c.text, c.length), c.lower_hex);
  }
}

}  // namespace
