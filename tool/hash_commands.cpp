// brevimo sha256 and brevimo hmac-sha256: digests of files in the format of
// coreutils sha256sum, and the check of such a list.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/crypto.h"
#include "command_line.h"
#include "commands.h"
#include "input.h"
#include "output.h"
#include "wipe.h"

namespace brevimo_tool {
namespace {

using brevimo::crypto::Sha256Digest;

constexpr char kSha256Help[] = R"(usage: brevimo sha256 [FILE...]
       brevimo sha256 --check [SUMS...]

Prints the SHA-256 digest of each FILE as "<64 hex>  <name>", byte for byte
the output of coreutils sha256sum. With no FILE, or when FILE is -, reads
standard input.

Options:
  -c, --check   check the digests listed in each SUMS file (standard input
                when none), written in sha256sum's format; prints one line
                per file: "<name>: OK", "<name>: FAILED", or
                "<name>: FAILED open or read" when it cannot be read
  -h, --help    show this help

Exit status: 0 on success; 1 when a listed file failed its check; 2 on a
usage error, a FILE that cannot be read, or a SUMS file that cannot be read
or holds a line that is not in sha256sum's format (then nothing is checked).
)";

constexpr char kHmacHelp[] = R"(usage: brevimo hmac-sha256 --key-file KEY [FILE...]

Prints the HMAC-SHA-256 of each FILE under the key as "<64 hex>  <name>",
in the format of sha256sum. With no FILE, or when FILE is -, reads standard
input.

Options:
  --key-file KEY   the key: the bytes of the file KEY exactly as stored (a
                   trailing line end is part of the key); at most 64 KiB
  -h, --help       show this help

Exit status: 0 on success, 2 on a usage error or a file that cannot be read.
)";

// A checksum list is read whole and checked before any file is hashed.
constexpr std::size_t kChecksumListLimit = std::size_t{256} << 20;

// DigestFile streams the file |name| through a hasher made by |make|.
template <typename MakeHasher>
std::optional<Sha256Digest> DigestFile(const std::string& name, std::vector<std::uint8_t>& buffer,
                                       const MakeHasher& make, std::string& error) {
  auto hasher = make();
  const bool read = ReadChunks(
      name, buffer,
      [&hasher](const std::uint8_t* data, std::size_t length) { hasher.update(data, length); },
      error);
  if (!read) return std::nullopt;
  return hasher.finish();
}

// NameForOutput is |name| as sha256sum writes it, with the backslash that
// starts the line when the name is escaped.
std::string NameForOutput(const std::string& name) {
  return NeedsEscape(name) ? "\\" + EscapeName(name) : name;
}

// PrintDigests prints "<hex>  <name>" for each file, the line starting with
// a backslash when the name is escaped, as sha256sum does.
template <typename MakeHasher>
ExitStatus PrintDigests(const Arguments& names, const MakeHasher& make) {
  std::vector<std::uint8_t> buffer(kChunkBytes);
  ExitStatus status = ExitStatus::kSuccess;
  for (const std::string& name : names) {
    std::string error;
    const std::optional<Sha256Digest> digest = DigestFile(name, buffer, make, error);
    if (!digest) {
      ReportError(error);
      status = ExitStatus::kBadInput;
      continue;
    }
    std::string line = NeedsEscape(name) ? "\\" : "";
    line += ToHex(digest->data(), digest->size());
    line += "  ";
    line += EscapeName(name);
    line += '\n';
    Print(line);
  }
  return status;
}

// ChecksumLine is one line of a sha256sum list.
struct ChecksumLine {
  std::string digest_hex;  // lower case
  std::string name;
};

// Unescape reverses EscapeName; nothing on any other backslash sequence.
std::optional<std::string> Unescape(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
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

// ParseChecksumLine reads "<64 hex>  <name>" (or " *<name>", the binary
// marker), with a leading backslash when the name is escaped. Either case
// of hexadecimal is accepted; a line end "\r" left by Windows is ignored.
std::optional<ChecksumLine> ParseChecksumLine(std::string_view line) {
  constexpr std::size_t kHexLength = 2 * brevimo::crypto::kSha256DigestSize;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.remove_prefix(1);
  if (line.size() < kHexLength + 3) return std::nullopt;

  ChecksumLine entry;
  for (std::size_t i = 0; i < kHexLength; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (std::isxdigit(c) == 0) return std::nullopt;
    entry.digest_hex += static_cast<char>(std::tolower(c));
  }
  if (line[kHexLength] != ' ' || (line[kHexLength + 1] != ' ' && line[kHexLength + 1] != '*')) {
    return std::nullopt;
  }
  const std::string_view name = line.substr(kHexLength + 2);
  if (!escaped) {
    entry.name = std::string(name);
    return entry;
  }
  std::optional<std::string> unescaped = Unescape(name);
  if (!unescaped) return std::nullopt;
  entry.name = std::move(*unescaped);
  return entry;
}

// ReadChecksumLists reads and parses every list; any unreadable list or
// malformed line is reported and the whole check refused.
std::optional<std::vector<ChecksumLine>> ReadChecksumLists(const Arguments& lists) {
  std::vector<ChecksumLine> entries;
  bool malformed = false;
  for (const std::string& list : lists) {
    std::string error;
    const std::optional<std::string> text = ReadWholeFile(list, kChecksumListLimit, error);
    if (!text) {
      ReportError(error);
      return std::nullopt;
    }
    std::size_t line_number = 0;
    for (std::size_t start = 0; start < text->size();) {
      std::size_t end = text->find('\n', start);
      if (end == std::string::npos) end = text->size();
      const std::string_view line = std::string_view(*text).substr(start, end - start);
      start = end + 1;
      ++line_number;
      if (line.empty() || line == "\r") continue;
      std::optional<ChecksumLine> entry = ParseChecksumLine(line);
      if (!entry) {
        ReportError(list + ":" + std::to_string(line_number) +
                    ": not a line of sha256sum's format");
        malformed = true;
        continue;
      }
      entries.push_back(std::move(*entry));
    }
  }
  if (malformed) return std::nullopt;
  if (entries.empty()) {
    ReportError("no checksum lines to check");
    return std::nullopt;
  }
  return entries;
}

// Plural returns "<count> <word>" with an "s" unless the count is 1.
std::string Plural(std::size_t count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

ExitStatus CheckDigests(const Arguments& lists) {
  const std::optional<std::vector<ChecksumLine>> entries = ReadChecksumLists(lists);
  if (!entries) return ExitStatus::kBadInput;

  std::vector<std::uint8_t> buffer(kChunkBytes);
  std::size_t mismatched = 0;
  std::size_t unreadable = 0;
  for (const ChecksumLine& entry : *entries) {
    std::string error;
    const std::optional<Sha256Digest> digest = DigestFile(
        entry.name, buffer, [] { return brevimo::crypto::Sha256(); }, error);
    const std::string name = NameForOutput(entry.name);
    if (!digest) {
      Print(name + ": FAILED open or read\n");
      ReportError(error);
      ++unreadable;
      continue;
    }
    const bool match = ToHex(digest->data(), digest->size()) == entry.digest_hex;
    Print(name + (match ? ": OK\n" : ": FAILED\n"));
    if (!match) ++mismatched;
  }
  if (unreadable > 0) {
    ReportError("WARNING: " + Plural(unreadable, "listed file") + " could not be read");
  }
  if (mismatched > 0) {
    ReportError("WARNING: " + Plural(mismatched, "computed checksum") + " did NOT match");
  }
  return mismatched + unreadable > 0 ? ExitStatus::kCheckFailed : ExitStatus::kSuccess;
}

// FilesOrStandardInput returns the operands, or "-" when there are none.
Arguments FilesOrStandardInput(const Options& options) {
  return options.operands().empty() ? Arguments{"-"} : options.operands();
}

}  // namespace

ExitStatus RunSha256(const Arguments& args) {
  if (WantsHelp(args)) {
    Print(kSha256Help);
    return ExitStatus::kSuccess;
  }
  std::string error;
  const std::optional<Options> options = ParseOptions(args, {{"check", false, 'c'}}, error);
  if (!options) return UsageError("brevimo sha256", error);
  if (options->Has("check")) return CheckDigests(FilesOrStandardInput(*options));
  return PrintDigests(FilesOrStandardInput(*options), [] { return brevimo::crypto::Sha256(); });
}

ExitStatus RunHmacSha256(const Arguments& args) {
  if (WantsHelp(args)) {
    Print(kHmacHelp);
    return ExitStatus::kSuccess;
  }
  std::string error;
  const std::optional<Options> options = ParseOptions(args, {{"key-file", true}}, error);
  if (!options) return UsageError("brevimo hmac-sha256", error);
  const std::string* key_file = options->Value("key-file");
  if (key_file == nullptr) return UsageError("brevimo hmac-sha256", "--key-file is required");

  std::optional<std::string> key = ReadWholeFile(*key_file, kSecretFileLimit, error);
  if (!key) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  const WipeOnExit wipe_key(*key);
  if (key->empty()) {
    ReportError(*key_file + ": the key is empty");
    return ExitStatus::kBadInput;
  }
  const auto* key_bytes = reinterpret_cast<const std::uint8_t*>(key->data());
  return PrintDigests(FilesOrStandardInput(*options), [key_bytes, &key] {
    return brevimo::crypto::HmacSha256(key_bytes, key->size());
  });
}

}  // namespace brevimo_tool
