// The checksum list format of brevimo sha256: lines read as sha256sum -c
// reads them (the readings were taken from coreutils 9.1), and digest lines
// written so that they read back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "tool/checksums/checksum_list.h"

namespace {

using brevimo_tool::ChecksumEntry;
using brevimo_tool::ChecksumListParser;
using brevimo_tool::DigestLineFormat;
using brevimo_tool::ListLine;

// FIPS 180-2, Appendix B.1: SHA-256 of "abc". Every entry below lists it.
const std::string kHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The same digest in upper case; the CRLF row uses it to show that either case decodes to the
// bytes of AbcDigest.
const std::string kUpperHex = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// The expected digest is computed by the library's one-shot hash, so each decoded entry is checked
// against bytes that do not come from the hex text.
brevimo::crypto::Sha256Digest AbcDigest() {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  return brevimo::crypto::sha256_bytes(abc, sizeof(abc));
}

// Reading is what one line gives: skipped, improper, or an entry named so.
struct Reading {
  // What Parse returns for the line; name is compared only when this is kEntry, so kSkipped and
  // kImproper leave it empty.
  ListLine kind;
  std::string name;
};
const Reading kSkipped{ListLine::kSkipped, ""};
const Reading kImproper{ListLine::kImproper, ""};
Reading Entry(const std::string& name) { return {ListLine::kEntry, name}; }

// std::string(1, '\0') is needed because appending a "\0" literal would stop at the NUL and add
// nothing, leaving no embedded byte.
std::string Nul(const std::string& before, const std::string& after) {
  return before + std::string(1, '\0') + after;
}

// Each row is one list because the first GNU-style line a parser reads fixes, for the lines after
// it, whether one blank or two separates digest and name. BSD and OpenSSL lines leave that choice
// open.
TEST(ChecksumListParserTest, ReadsLinesAsSha256sumDoes) {
  // Each row is one list, read line by line by one parser.
  const struct {
    const char* label;
    std::vector<std::string> lines;
    std::vector<Reading> readings;
  } kCases[] = {
      {"GNU lines, text and binary",
       {kHex + "  abc", kHex + " *b c", kHex + "  *x"},
       {Entry("abc"), Entry("b c"), Entry("*x")}},
      {"the first line decides on one blank",
       {kHex + " abc", kHex + "  abc", kHex + " *x", kHex + "\tabc"},
       {Entry("abc"), Entry(" abc"), Entry("*x"), Entry("abc")}},
      {"the first line decides on a marker",
       {kHex + "  abc", kHex + " abc", kHex + "\tabc", kHex + "\t abc"},
       {Entry("abc"), kImproper, kImproper, Entry("abc")}},
      {"a marker and no name is a one-blank name",
       {kHex + "  ", kHex + "  abc"},
       {Entry(" "), Entry(" abc")}},
      {"BSD and OpenSSL lines, which decide nothing",
       {"SHA256 (a b) = " + kHex, "SHA256(x)= " + kHex, "SHA256 (a) = b) = " + kHex,
        "SHA256 () = " + kHex, "SHA256 (x)=\t " + kHex, kHex + " one"},
       {Entry("a b"), Entry("x"), Entry("a) = b"), Entry(""), Entry("x"), Entry("one")}},
      {"other algorithms and spellings",
       {"MD5 (x) = 900150983cd24fb0d6963f7d28e17f72", "sha256 (x) = " + kHex,
        "SHA256  (x) = " + kHex, "SHA256\t(x) = " + kHex, "SHA256 (x) = " + kHex + " ",
        "SHA2-256(x)= " + kHex, "SHA256 (x) " + kHex, "SHA256 x) = " + kHex},
       {kImproper, kImproper, kImproper, kImproper, kImproper, kImproper, kImproper, kImproper}},
      {"comments and empty lines",
       {"", "\r", "#x", "# " + kHex + "  abc", "  # indented", " "},
       {kSkipped, kSkipped, kSkipped, kSkipped, kImproper, kImproper}},
      {"CRLF, upper case, leading blanks",
       {kUpperHex + "  abc\r", " \t" + kHex + "  abc", kHex + "  abc\r\r"},
       {Entry("abc"), Entry("abc"), Entry("abc\r")}},
      {"escaped names",
       {"\\" + kHex + "  a\\\\b\\nc\\rd", "\\SHA256 (a\\\\b) = " + kHex, "  \\" + kHex + "  x",
        kHex + "  a\\b"},
       {Entry("a\\b\nc\rd"), Entry("a\\b"), Entry("x"), Entry("a\\b")}},
      {"bad escapes",
       {"\\" + kHex + "  a\\tb", "\\" + kHex + "  ab\\", "\\ " + kHex + "  x",
        "\\\\" + kHex + "  x"},
       {kImproper, kImproper, kImproper, kImproper}},
      {"a bad escape still decides the form",
       {"\\" + kHex + "  a\\tb", kHex + " abc"},
       {kImproper, kImproper}},
      {"digests of the wrong length or not hexadecimal",
       {kHex.substr(1) + "  abc", kHex + "0  abc", kHex, kHex + " ", "g" + kHex.substr(1) + "  x",
        "SHA256 (x) = " + kHex.substr(1)},
       {kImproper, kImproper, kImproper, kImproper, kImproper, kImproper}},
      {"a name ends at a NUL byte",
       {Nul(kHex + "  abc", "junk"), Nul("", ""), Nul(kHex + "  abc", "\r"),
        Nul(kHex + "  abc\r", "")},
       {Entry("abc"), kImproper, Entry("abc"), Entry("abc\r")}},
  };
  // A fresh parser per row keeps one row's one-blank or two-blank decision from reaching the next.
  // In "the first line decides on one blank", the second line's extra blank becomes part of the
  // name " abc".
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Lines and readings pair one to one; ASSERT ends the row before readings could be indexed
    // past its end.
    ASSERT_EQ(c.lines.size(), c.readings.size());
    ChecksumListParser parser("SHA256");
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      // Traces the line's place within its row, counting from one.
      SCOPED_TRACE(i + 1);
      ChecksumEntry entry;
      EXPECT_EQ(parser.Parse(c.lines[i], entry), c.readings[i].kind) << c.lines[i];
      // Only an entry has a name and a digest to compare; the entry is left unread for the other
      // kinds.
      if (c.readings[i].kind != ListLine::kEntry) continue;
      EXPECT_EQ(entry.name, c.readings[i].name);
      EXPECT_EQ(entry.digest, AbcDigest());
    }
  }

  // The algorithm's name is the one given: HMAC lists name theirs.
  ChecksumListParser hmac("HMAC-SHA256");
  ChecksumEntry entry;
  // The BSD tag must match the name given to the constructor, so an HMAC list's lines are read
  // under HMAC-SHA256.
  EXPECT_EQ(hmac.Parse("HMAC-SHA256 (x) = " + kHex, entry), ListLine::kEntry);
  // Under that parser a SHA256 tag is no longer its algorithm, and the line is improper.
  EXPECT_EQ(hmac.Parse("SHA256 (x) = " + kHex, entry), ListLine::kImproper);
}

TEST(ChecksumListParserTest, WrittenLinesReadBack) {
  const struct {
    const char* name;
    // The fields, in order, select the BSD tag form, the " *" binary marker, and zero, which ends
    // the line with NUL instead of a line feed and leaves the name unescaped, as the "a\nb" row
    // shows.
    DigestLineFormat format;
    std::string line;
  } kCases[] = {
      {"abc", {}, kHex + "  abc\n"},
      {"a b", {false, true, false}, kHex + " *a b\n"},
      {"a\\b", {}, "\\" + kHex + "  a\\\\b\n"},
      {"a\nb\rc", {false, true, false}, "\\" + kHex + " *a\\nb\\rc\n"},
      {"a) = b", {true, false, false}, "SHA256 (a) = b) = " + kHex + "\n"},
      {"a\\b", {true, false, false}, "\\SHA256 (a\\\\b) = " + kHex + "\n"},
      {"a\nb", {false, false, true}, Nul(kHex + "  a\nb", "")},
      {"a\\b", {true, false, true}, Nul("SHA256 (a\\b) = " + kHex, "")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string line =
        brevimo_tool::FormatDigestLine("SHA256", AbcDigest(), c.name, c.format);
    EXPECT_EQ(line, c.line);
    if (c.format.zero) continue;  // a NUL-terminated list is not for checking
    ChecksumListParser parser("SHA256");
    ChecksumEntry entry;
    // The parser is handed one line without its terminator, so substr drops the final line feed
    // before the read-back.
    ASSERT_EQ(parser.Parse(line.substr(0, line.size() - 1), entry), ListLine::kEntry);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.digest, AbcDigest());
  }

  // The check shows a name as it stands, unless a line feed would break
  // its line.
  EXPECT_EQ(brevimo_tool::CheckedName("a\\b\rc"), "a\\b\rc");
  // Only a line feed makes CheckedName escape: then a backslash leads, and backslash, line feed
  // and carriage return are written as \\, \n and \r, as in digest lines.
  EXPECT_EQ(brevimo_tool::CheckedName("a\\b\nc\r"), "\\a\\\\b\\nc\\r");
}

}  // namespace
