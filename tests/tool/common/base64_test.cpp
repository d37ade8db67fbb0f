// The tool's base64 codec, in the standard alphabet (RFC 4648's vectors)
// and passlib's, and text shown escaped.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/common/base64.h"
#include "tool/common/shown_text.h"

namespace {

using brevimo_tool::Base64Alphabet;
using brevimo_tool::Base64Decode;
using brevimo_tool::Base64Encode;
using Bytes = std::vector<std::uint8_t>;

// BytesOf copies each char of the text into one byte, so an empty string gives an empty vector;
// the same helper builds both the inputs and the expected decodings.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each row is checked four ways: encoding in each alphabet must give that column's text exactly,
// and decoding that text must give the bytes back. The passlib column is the standard one without
// padding, with '.' where the standard writes '+'.
TEST(Base64Test, Rfc4648VectorsBothWays) {
  // RFC 4648, section 10.
  static const struct {
    const char* bytes;
    const char* standard;
    const char* passlib;
  } kCases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/", "././"},  // the two alphabets' last digits
  };
  // SCOPED_TRACE tags any failure with the row's standard text; the empty row shows an empty tag.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.standard);
    const Bytes bytes = BytesOf(c.bytes);
    EXPECT_EQ(Base64Encode(bytes.data(), bytes.size(), Base64Alphabet::kStandard), c.standard);
    EXPECT_EQ(Base64Decode(c.standard, Base64Alphabet::kStandard), bytes);
    EXPECT_EQ(Base64Encode(bytes.data(), bytes.size(), Base64Alphabet::kPasslib), c.passlib);
    EXPECT_EQ(Base64Decode(c.passlib, Base64Alphabet::kPasslib), bytes);
  }
  // The standard alphabet's padding may be left out, as exports do.
  EXPECT_EQ(Base64Decode("Zm9vYg", Base64Alphabet::kStandard), BytesOf("foob"));
}

// Every text here has either no valid reading or more than one, and each must be refused.
// Examples: "Zg=" and "Zg===" have the wrong count of padding; "Zh==" and "Zm9=" leave nonzero
// bits after the last byte; "Z" and "Zm9vY" leave a lone digit; "Zm.v" uses a passlib digit;
// "Zg==Zg==" has padding in the middle.
TEST(Base64Test, OneTextOneReading) {
  for (const char* text : {"Zg=", "Zg===", "Z===", "Zm9v=", "Zh==", "Zm9=", "Z", "Zm9vY", "Zm 9v",
                           "Zm9v\n", "Zm.v", "Zg==Zg=="}) {
    EXPECT_EQ(Base64Decode(text, Base64Alphabet::kStandard), std::nullopt) << text;
  }
  // The passlib alphabet takes no padding and no '+', and it refuses the same leftover bits and
  // lone digits.
  for (const char* text : {"Zg==", "Zm+v", "Zh", "Z"}) {
    EXPECT_EQ(Base64Decode(text, Base64Alphabet::kPasslib), std::nullopt) << text;
  }
  // The second argument is a length. '+', '/' and '=' are standard digits or padding, so the
  // standard alphabet accepts this text and passlib refuses it.
  EXPECT_TRUE(brevimo_tool::IsBase64Text("Zm9v+/8=", 8, Base64Alphabet::kStandard));
  EXPECT_FALSE(brevimo_tool::IsBase64Text("Zm9v+/8=", 8, Base64Alphabet::kPasslib));
  // A length of 5 on the four-digit literal also takes in its terminating NUL, and the text is
  // refused.
  EXPECT_FALSE(brevimo_tool::IsBase64Text("Zm9v", 5, Base64Alphabet::kStandard));
}

// Bytes a terminal would act on are written as lower-case \xNN, one per byte: C0 controls
// including tab, DEL, C1 controls in UTF-8, and any byte outside valid UTF-8 (cut short, overlong,
// surrogate). A backslash is doubled, yet NeedsEscaping stays false for it.
TEST(ShownTextTest, WhatATerminalWouldObeyIsEscaped) {
  static const struct {
    std::string text;
    std::string shown;
    // escaped is what NeedsEscaping must return for the text.
    bool escaped;
  } kCases[] = {
      {"DIR_EXEC_01", "DIR_EXEC_01", false},
      {"Kop\xc3\xa9rasi \xe2\x82\xac \xf0\x9f\x8c\xb4",
       "Kop\xc3\xa9rasi \xe2\x82\xac \xf0\x9f\x8c\xb4", false},
      {"a\\b", "a\\\\b", false},
      {"\x1b]2;x\x07", "\\x1b]2;x\\x07", true},
      {"tab\tdel\x7f", "tab\\x09del\\x7f", true},
      {"c1\xc2\x9b", "c1\\xc2\\x9b", true},      // U+009B
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0", false},   // U+00A0, past C1
      {"latin\xe9", "latin\\xe9", true},         // not UTF-8
      {"cut\xe2\x82", "cut\\xe2\\x82", true},    // a sequence cut short
      {"over\xc0\x80", "over\\xc0\\x80", true},  // overlong
      {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80", true},
      {std::string("nul\0x", 5), "nul\\x00x", true},
  };
  for (const auto& c : kCases) {
    // The failure message streams the escaped form, so raw control bytes are not printed.
    EXPECT_EQ(brevimo_tool::ShownText(c.text), c.shown) << c.shown;
    EXPECT_EQ(brevimo_tool::NeedsEscaping(c.text), c.escaped) << c.shown;
  }
}

}  // namespace
