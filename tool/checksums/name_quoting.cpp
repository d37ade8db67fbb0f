// Quoting of file names in messages, as GNU programs show them in a UTF-8
// locale.
#include "tool/checksums/name_quoting.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevimo_tool {
namespace {

// Unit is one character of a name: one byte, or a whole UTF-8 sequence.
struct Unit {
  std::string_view bytes;
  bool printable;
};

// PrintableCodePoint tells whether a valid non-ASCII code point shows as a
// character: not a C1 control, not the line and paragraph separators, not a
// noncharacter (Unicode 15, section 23.7). Unassigned code points count as
// printable here.
bool PrintableCodePoint(std::uint32_t code_point) {
  if (code_point >= 0x80 && code_point <= 0x9f) return false;
  if (code_point == 0x2028 || code_point == 0x2029) return false;
  if (code_point >= 0xfdd0 && code_point <= 0xfdef) return false;
  return (code_point & 0xfffe) != 0xfffe;
}

// SequenceLength returns the length of the valid UTF-8 sequence at the
// start of |text| (RFC 3629: shortest form, no surrogates, at most
// U+10FFFF), or 0, setting |code_point|.
std::size_t SequenceLength(std::string_view text, std::uint32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  code_point = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3fu);
  }
  if (code_point < minimum || code_point > 0x10ffff) return 0;
  if (code_point >= 0xd800 && code_point <= 0xdfff) return 0;
  return length;
}

// UnitAt returns the character of |name| that starts at byte |at|.
Unit UnitAt(std::string_view name, std::size_t at) {
  const auto byte = static_cast<unsigned char>(name[at]);
  if (byte < 0x80) return {name.substr(at, 1), byte >= 0x20 && byte < 0x7f};
  std::uint32_t code_point = 0;
  const std::size_t length = SequenceLength(name.substr(at), code_point);
  if (length == 0) return {name.substr(at, 1), false};
  return {name.substr(at, length), PrintableCodePoint(code_point)};
}

// Characters that the shell would take for something else wherever they
// stand.
bool AlwaysSpecial(char c) {
  return std::string_view(" !\"$&'()*:;<=>?[\\^`|").find(c) != std::string_view::npos;
}

// Characters that mean the same inside double quotes as outside, for the
// shell and for C alike.
bool DoubleQuoteSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view(" %+,-./:@]_'").find(c) != std::string_view::npos;
}

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kLetters[] = "abtnvfr";  // \a (7) to \r (13)
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// AppendSingleQuoted appends |name| in single quotes, leaving them for a
// $'...' part around each run of characters that do not print. |in_escape|
// tells whether a $'...' part is open at the start.
void AppendSingleQuoted(std::string& out, std::string_view name, bool in_escape) {
  out += '\'';
  for (std::size_t at = 0; at < name.size();) {
    const Unit unit = UnitAt(name, at);
    at += unit.bytes.size();
    if (!unit.printable) {
      if (!in_escape) out += "'$'";
      in_escape = true;
      for (const char byte : unit.bytes) AppendEscape(out, static_cast<unsigned char>(byte));
    } else if (unit.bytes == "'") {
      out += "'\\''";
      in_escape = false;
    } else {
      if (in_escape) out += "''";
      in_escape = false;
      out += unit.bytes;
    }
  }
  out += '\'';
}

}  // namespace

void AppendQuotedName(std::string& out, std::string_view name) {
  if (name.empty()) {
    out += "''";
    return;
  }
  // One pass over the characters, keeping nothing: a name with nothing to
  // quote is appended as it stands.
  bool needs_quotes = false;
  bool has_single_quote = false;
  bool double_quote_safe = true;
  bool last_printable = true;
  for (std::size_t at = 0; at < name.size();) {
    const Unit unit = UnitAt(name, at);
    const bool in_front = at == 0;
    at += unit.bytes.size();
    last_printable = unit.printable;
    if (!unit.printable) {
      needs_quotes = true;
      double_quote_safe = false;
      continue;
    }
    if (unit.bytes.size() > 1) continue;  // printable UTF-8 is safe anywhere
    const char c = unit.bytes[0];
    // '#' and '~' start a comment or a home directory only in front; a lone
    // brace is a word of its own.
    const bool special_in_front = in_front && (c == '#' || c == '~');
    const bool lone_brace = name.size() == 1 && (c == '{' || c == '}');
    if (c == '\'') has_single_quote = true;
    if (AlwaysSpecial(c) || special_in_front || lone_brace) needs_quotes = true;
    if (!DoubleQuoteSafe(c) && !special_in_front) double_quote_safe = false;
  }
  if (!needs_quotes) {
    out.append(name);
    return;
  }
  if (has_single_quote && double_quote_safe) {
    out += '"';
    out.append(name);
    out += '"';
    return;
  }
  // GNU programs write a name that holds a single quote and ends in a
  // character that does not print as if a $'...' part were open at its
  // start: '''a'\''b'$'\001' for a'b and byte 1. The shell reads it back
  // the same; the tool writes the same bytes, so that its messages are
  // those of sha256sum.
  AppendSingleQuoted(out, name, has_single_quote && !last_printable);
}

std::string QuoteName(std::string_view name) {
  std::string quoted;
  AppendQuotedName(quoted, name);
  return quoted;
}

}  // namespace brevimo_tool
