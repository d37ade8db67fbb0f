// Checking the files named in checksum lists.
#include "checksum_check.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "checksum_list.h"
#include "file_digest.h"
#include "input.h"
#include "name_quoting.h"
#include "output.h"

namespace brevimo_tool {
namespace {

// Counted returns "1 <one>" or "<count> <many>".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  // One gives "1 line is", two give "2 lines are".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The digests are copied into strings for the engine's constant_time_compare.
bool SameDigest(const brevimo::crypto::Sha256Digest& a, const brevimo::crypto::Sha256Digest& b) {
  return brevimo::SecureAuthEngine::constant_time_compare(std::string(a.begin(), a.end()),
                                                          std::string(b.begin(), b.end()));
}

// ListReport reports the lines and results of one list in the list's order
// and counts them for its summary.
class ListReport {
 public:
  ListReport(const CheckOptions& options, std::string_view tag, std::string quoted_list)
      : options_(options), tag_(tag), list_(std::move(quoted_list)) {}

  // Every improper line is counted for the summary; only kWarn names it, with its line number
  // counted from 1.
  void Improper(std::size_t line_number) {
    ++improper_;
    if (options_.verbosity == CheckVerbosity::kWarn) {
      ReportError(list_ + ": " + std::to_string(line_number) + ": improperly formatted " +
                  std::string(tag_) + " checksum line");
    }
  }

  void Result(const ChecksumEntry& entry, const FileDigest& result) {
    // Counted before the ignore_missing return, so a list of only missing files still has entries
    // and reaches the "no file was verified" check in Finish instead of "no properly formatted
    // checksum lines".
    ++entries_;
    if (!result.ok()) {
      // Under ignore_missing a missing file is neither counted as unreadable nor printed; other
      // errors still are.
      if (options_.ignore_missing && result.error_number == ENOENT) return;
      ++unreadable_;
      ReportError(QuoteName(entry.name) + ": " + ErrorText(result.error_number));
      // kStatus suppresses the FAILED line, but the error message above is still reported.
      if (options_.verbosity != CheckVerbosity::kStatus) {
        Print(CheckedName(entry.name) + ": FAILED open or read\n");
      }
      return;
    }
    if (SameDigest(result.digest, entry.digest)) {
      ++matched_;
      const bool quiet = options_.verbosity == CheckVerbosity::kStatus ||
                         options_.verbosity == CheckVerbosity::kQuiet;
      // OK lines are hidden under kStatus and kQuiet; FAILED lines show under kQuiet too.
      if (!quiet) Print(CheckedName(entry.name) + ": OK\n");
    } else {
      ++mismatched_;
      if (options_.verbosity != CheckVerbosity::kStatus) {
        Print(CheckedName(entry.name) + ": FAILED\n");
      }
    }
  }

  // Finish reports the summary of the whole list; false when it failed.
  bool Finish() const {
    // A list with no usable line fails with this message alone, skipping the warnings below.
    if (entries_ == 0) {
      ReportError(list_ + ": no properly formatted checksum lines found");
      return false;
    }
    // With ignore_missing at least one file must match: a list whose every file is missing fails.
    const bool none_verified = options_.ignore_missing && matched_ == 0;
    if (options_.verbosity != CheckVerbosity::kStatus) {
      if (improper_ > 0) {
        ReportError("WARNING: " + Counted(improper_, "line is", "lines are") +
                    " improperly formatted");
      }
      if (unreadable_ > 0) {
        ReportError("WARNING: " + Counted(unreadable_, "listed file", "listed files") +
                    " could not be read");
      }
      if (mismatched_ > 0) {
        ReportError("WARNING: " + Counted(mismatched_, "computed checksum", "computed checksums") +
                    " did NOT match");
      }
      if (none_verified) ReportError(list_ + ": no file was verified");
    }
    // Improper lines fail the list only under strict: three OK files and one improper line pass
    // without it.
    return mismatched_ == 0 && unreadable_ == 0 && !(options_.strict && improper_ > 0) &&
           !none_verified;
  }

 private:
  const CheckOptions& options_;
  std::string_view tag_;
  std::string list_;  // quoted for messages
  std::size_t improper_ = 0;
  std::size_t entries_ = 0;  // properly formatted lines
  std::size_t matched_ = 0;
  std::size_t mismatched_ = 0;
  std::size_t unreadable_ = 0;
};

// CheckList checks one list; false when anything in it failed.
bool CheckList(const std::string& list, const DigestAlgorithm& algorithm,
               const CheckOptions& options, std::vector<std::uint8_t>& buffer) {
  const bool from_standard_input = list == "-";
  // A list given as "-" is read from standard input and named "standard input" in messages.
  const std::string quoted = QuoteName(from_standard_input ? "standard input" : list);
  LineReader reader;
  int error_number = 0;
  // An unopened list fails at once, without a summary.
  if (!reader.Open(list, error_number)) {
    ReportError(quoted + ": " + ErrorText(error_number));
    return false;
  }
  // A listed "-" is standard input, unless that is the list itself (or a
  // key): then the line is improper, as it cannot be checked.
  const bool standard_input_taken = from_standard_input || options.standard_input_taken;

  ChecksumListParser parser(algorithm.tag());
  ListReport report(options, algorithm.tag(), quoted);
  std::string line;
  ChecksumEntry entry;
  std::size_t line_number = 0;
  // The count includes skipped lines, so reported line numbers match the list's own lines.
  while (reader.Next(line)) {
    ++line_number;
    const ListLine kind = parser.Parse(line, entry);
    if (kind == ListLine::kSkipped) continue;
    // A listed "-" is improper when standard input is already taken, since it cannot be read
    // twice.
    if (kind == ListLine::kImproper || (standard_input_taken && entry.name == "-")) {
      report.Improper(line_number);
      continue;
    }
    // Each file is hashed as its line is read, so results come out in the list's order.
    report.Result(entry, DigestFile(entry.name, algorithm, buffer));
  }
  // A read error fails the list without its summary, even after some files were checked.
  if (reader.failed()) {
    ReportError(quoted + ": read error");
    return false;
  }
  return report.Finish();
}

}  // namespace

ExitStatus CheckLists(const Arguments& lists, const DigestAlgorithm& algorithm,
                      const CheckOptions& options) {
  // One buffer of kChunkBytes is shared by every file of every list.
  std::vector<std::uint8_t> buffer(kChunkBytes);
  bool passed = true;
  for (const std::string& list : lists) {
    // A failed list does not stop the rest; any failure makes the exit status kCheckFailed.
    if (!CheckList(list, algorithm, options, buffer)) passed = false;
  }
  return passed ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

}  // namespace brevimo_tool
