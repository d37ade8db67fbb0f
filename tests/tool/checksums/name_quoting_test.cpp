// File names in the tool's messages, quoted as GNU programs quote them in a
// UTF-8 locale (each expected text was written by coreutils 9.1 sha256sum).
#include <gtest/gtest.h>

#include <string>

#include "tool/checksums/name_quoting.h"

namespace {

TEST(NameQuotingTest, QuotesAsGnuProgramsDo) {
  static const struct {
    const char* name;
    const char* quoted;
  } kCases[] = {
      {"plain-name_1.txt", "plain-name_1.txt"},
      {"dir/%+,@]{x}", "dir/%+,@]{x}"},
      {"", "''"},
      {"with space", "'with space'"},
      {"a=b:c", "'a=b:c'"},
      {"#a", "'#a'"},
      {"a#~", "a#~"},
      {"~user", "'~user'"},
      {"{", "'{'"},
      {"it's", "\"it's\""},
      {"it's $x", "'it'\\''s $x'"},
      {"back\\slash", "'back\\slash'"},
      {"tab\there", "'tab'$'\\t''here'"},
      {"a\x01\x02", "'a'$'\\001\\002'"},
      {"\x7f", "''$'\\177'"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xff\xfe", "''$'\\377\\376'"},
      {"\xc2\x80", "''$'\\302\\200'"},           // a C1 control
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},  // a surrogate is not UTF-8
      {"a'b\n", "'''a'\\''b'$'\\n'"},
      {"\x01'\x02", "'\\001'\\'''$'\\002'"},
      {"a'\x01"
       "b",
       "'a'\\'''$'\\001''b'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(brevimo_tool::QuoteName(c.name), c.quoted) << c.name;
    // Appended after text already there, which stays as it is.
    std::string message = "x: ";
    brevimo_tool::AppendQuotedName(message, c.name);
    EXPECT_EQ(message, "x: " + std::string(c.quoted)) << c.name;
  }
}

TEST(NameQuotingTest, LongNamesAreQuotedWhole) {
  // A name as long as a path may be, with the character that needs quotes
  // at either end.
  const std::string plain(4000, 'x');
  EXPECT_EQ(brevimo_tool::QuoteName(plain), plain);
  EXPECT_EQ(brevimo_tool::QuoteName(plain + " "), "'" + plain + " '");
  EXPECT_EQ(brevimo_tool::QuoteName("\x01" + plain), "''$'\\001''" + plain + "'");
}

}  // namespace
