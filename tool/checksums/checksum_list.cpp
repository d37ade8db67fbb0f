// Writing and reading the lines of sha256sum's checksum lists.
#include "tool/checksums/checksum_list.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "brevimo/crypto.h"
#include "tool/common/hex.h"

namespace brevimo_tool {
namespace {

using brevimo::crypto::kSha256DigestSize;
using brevimo::crypto::Sha256Digest;

// Each digest byte is two hexadecimal digits, so this is the fixed width of the digest that opens
// a GNU line.
constexpr std::size_t kHexLength = 2 * kSha256DigestSize;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// AppendEscaped appends |name| with a backslash, line feed and carriage
// return written "\\", "\n" and "\r".
void AppendEscaped(std::string& escaped, std::string_view name) {
  for (const char c : name) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
}

// Unescape reverses AppendEscaped; nothing on any other backslash sequence.
std::optional<std::string> Unescape(std::string_view text) {
  // The unescaped name is never longer than the escaped text, so this one reservation covers every
  // append below.
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // A backslash as the last character starts a sequence that never finishes, so the whole name
    // is refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        name += '\\';
        break;
      case 'n':
        name += '\n';
        break;
      case 'r':
        name += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return name;
}

// DecodeDigest reads exactly 64 hexadecimal digits of either case.
bool DecodeDigest(std::string_view hex, Sha256Digest& digest) {
  return DecodeHexExactly(hex, digest.data(), digest.size());
}

}  // namespace

std::string FormatDigestLine(std::string_view tag, const Sha256Digest& digest,
                             std::string_view name, const DigestLineFormat& format) {
  std::string line;
  AppendDigestLine(line, tag, digest, name, format);
  return line;
}

void AppendDigestLine(std::string& out, std::string_view tag, const Sha256Digest& digest,
                      std::string_view name, const DigestLineFormat& format) {
  // Names are escaped only in lines ending in a line feed, and only when they hold a backslash,
  // line feed or carriage return; with |format.zero| the NUL end already delimits the name.
  const bool escape = !format.zero && name.find_first_of("\\\n\r") != std::string_view::npos;
  const auto append_hex = [&out, &digest] { out += ToHex(digest.data(), digest.size()); };
  const auto append_name = [&out, name, escape] {
    if (escape) {
      AppendEscaped(out, name);
    } else {
      out.append(name);
    }
  };
  // The backslash flags the whole line and comes before the tag or the hex, where Parse looks for
  // it after skipping blanks: "a\nb" becomes "\<hex>  a\\nb" plus the line feed.
  if (escape) out += '\\';
  if (format.tag) {
    out.append(tag);
    out += " (";
    append_name();
    out += ") = ";
    append_hex();
  } else {
    append_hex();
    out += format.binary ? " *" : "  ";
    append_name();
  }
  out += format.zero ? '\0' : '\n';
}

std::string CheckedName(std::string_view name) {
  std::string shown;
  AppendCheckedName(shown, name);
  return shown;
}

void AppendCheckedName(std::string& out, std::string_view name) {
  // Only a line feed forces escaping here, unlike AppendDigestLine, so a name holding a backslash
  // but no line feed is shown as it stands.
  if (name.find('\n') == std::string_view::npos) {
    out.append(name);
    return;
  }
  out += '\\';
  AppendEscaped(out, name);
}

ListLine ChecksumListParser::Parse(std::string_view line, ChecksumEntry& entry) {
  // The carriage return of "\r\n" goes before the empty and comment tests, so a line holding only
  // "\r" is skipped.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A comment is recognised only at the very start, before any blanks are skipped.
  if (line.empty() || line.front() == '#') return ListLine::kSkipped;
  // Everything from a NUL byte on is dropped; with no NUL, npos keeps the whole line.
  line = line.substr(0, line.find('\0'));
  SkipBlanks(line);
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.remove_prefix(1);

  std::string_view name;
  std::string_view hex;
  if (line.substr(0, tag_.size()) == tag_) {
    // "SHA256 (name) = hex", or OpenSSL's "SHA256(name)= hex". The name
    // runs to the last ')', so it may hold ") = " itself.
    line.remove_prefix(tag_.size());
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty() || line.front() != '(') return ListLine::kImproper;
    line.remove_prefix(1);
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return ListLine::kImproper;
    name = line.substr(0, close);
    line.remove_prefix(close + 1);
    SkipBlanks(line);
    if (line.empty() || line.front() != '=') return ListLine::kImproper;
    line.remove_prefix(1);
    SkipBlanks(line);
    // The hex runs to the end of the line, so trailing blanks or other text make DecodeDigest fail
    // and the line improper.
    hex = line;
    if (!DecodeDigest(hex, entry.digest)) return ListLine::kImproper;
  } else {
    // "<hex> <marker><name>" with the marker ' ' or '*', or "<hex> <name>":
    // the first line that fits either decides for the rest of the list.
    if (line.size() <= kHexLength || !IsBlank(line[kHexLength])) return ListLine::kImproper;
    if (!DecodeDigest(line.substr(0, kHexLength), entry.digest)) return ListLine::kImproper;
    const std::string_view rest = line.substr(kHexLength + 1);
    // The marker needs a name after it: "<hex>  a" gives rest " a", marked, name "a"; "<hex> *"
    // gives rest "*", unmarked, which in a one-blank list is the name "*".
    const bool marked = rest.size() >= 2 && (rest.front() == ' ' || rest.front() == '*');
    // Once the list is kOneBlank, "<hex>  a" is read with the name " a"; once it is kMarked, an
    // unmarked line is improper.
    if (marked && form_ != Form::kOneBlank) {
      form_ = Form::kMarked;
      name = rest.substr(1);
    } else if (!rest.empty() && form_ != Form::kMarked) {
      form_ = Form::kOneBlank;
      name = rest;
    } else {
      return ListLine::kImproper;
    }
  }

  if (!escaped) {
    entry.name.assign(name.data(), name.size());
    return ListLine::kEntry;
  }
  // |entry.digest| is already overwritten here, even when a bad sequence now makes the line
  // improper.
  std::optional<std::string> unescaped = Unescape(name);
  if (!unescaped) return ListLine::kImproper;
  entry.name = std::move(*unescaped);
  return ListLine::kEntry;
}

}  // namespace brevimo_tool
