// The checksum lists of coreutils sha256sum, written and read: GNU lines
// "<64 hex>  <name>" ("<64 hex> *<name>" in binary mode) and BSD-style
// lines "SHA256 (<name>) = <64 hex>", a name holding a backslash or line
// end escaped ("\\", "\n", "\r") with the line then starting with a
// backslash.
#ifndef BREVIMO_TOOL_CHECKSUMS_CHECKSUM_LIST_H_
#define BREVIMO_TOOL_CHECKSUMS_CHECKSUM_LIST_H_

#include <string>
#include <string_view>

#include "brevimo/crypto.h"

namespace brevimo_tool {

// DigestLineFormat chooses how a digest line is written.
struct DigestLineFormat {
  bool tag = false;     // BSD style: "SHA256 (name) = hex"
  bool binary = false;  // GNU style with '*' before the name
  bool zero = false;    // ends in NUL, not "\n", and the name is never escaped
};

// FormatDigestLine returns the whole line, its end included, that lists
// the digest of the file |name| computed by the algorithm called |tag|
// ("SHA256").
std::string FormatDigestLine(std::string_view tag, const brevimo::crypto::Sha256Digest& digest,
                             std::string_view name, const DigestLineFormat& format);

// AppendDigestLine appends FormatDigestLine(...) to |out|: with room in
// |out|, no allocation.
void AppendDigestLine(std::string& out, std::string_view tag,
                      const brevimo::crypto::Sha256Digest& digest, std::string_view name,
                      const DigestLineFormat& format);

// CheckedName returns |name| as the check of a list shows it before ": OK":
// as it stands, or escaped after a backslash when it holds a line feed (the
// only character that would break the line).
std::string CheckedName(std::string_view name);

// AppendCheckedName appends CheckedName(|name|) to |out|: with room in
// |out|, no allocation.
void AppendCheckedName(std::string& out, std::string_view name);

// ChecksumEntry is what a line of a list asks to check.
struct ChecksumEntry {
  brevimo::crypto::Sha256Digest digest{};
  std::string name;
};

// ListLine is the reading of one line of a list.
enum class ListLine {
  kSkipped,   // empty, or a comment starting with '#'
  kImproper,  // not a line of the format, or of another algorithm
  kEntry,     // a digest and a name to check
};

// ChecksumListParser reads the lines of one list in order, as sha256sum -c
// does. Besides the two forms above it takes OpenSSL's "SHA256(name)= hex",
// "<64 hex> <name>" with one blank (the first line in either GNU form
// decides which one the rest of the list uses), leading blanks, upper-case
// hexadecimal and a line end "\r\n". A name ends at a NUL byte.
class ChecksumListParser {
 public:
  // |tag| names the algorithm in BSD-style lines ("SHA256"); lines naming
  // another are improper.
  explicit ChecksumListParser(std::string_view tag) : tag_(tag) {}

  // Parse reads |line| (without its "\n") into |entry| when it is one.
  ListLine Parse(std::string_view line, ChecksumEntry& entry);

 private:
  // The GNU form the list is written in, once a line has shown it.
  enum class Form { kUnknown, kMarked, kOneBlank };

  std::string tag_;
  Form form_ = Form::kUnknown;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CHECKSUMS_CHECKSUM_LIST_H_
