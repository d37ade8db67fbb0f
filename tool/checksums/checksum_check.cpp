// Checking the files named in checksum lists.
#include "tool/checksums/checksum_check.h"

#include <cerrno>
#include <cstddef>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "brevimo/crypto.h"
#include "tool/checksums/checksum_list.h"
#include "tool/checksums/name_quoting.h"
#include "tool/cli/output.h"
#include "tool/common/error_text.h"
#include "tool/digest/file_digest.h"
#include "tool/digest/ordered_digests.h"
#include "tool/input/line_reader.h"
#include "tool/system/descriptors.h"

namespace brevimo_tool {
namespace {

// Counted returns "1 <one>" or "<count> <many>".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// SameDigest compares in time that does not depend on where the digests
// differ, since a listed digest may be a MAC (hmac-sha256 --check), and
// without copying them, so that a line still costs no allocation.
bool SameDigest(const brevimo::crypto::Sha256Digest& a, const brevimo::crypto::Sha256Digest& b) {
  unsigned difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned>(a[i] ^ b[i]);
  return difference == 0;
}

// ListReport reports the lines and results of one list in the list's order
// and counts them for its summary.
class ListReport {
 public:
  ListReport(const CheckOptions& options, std::string_view tag, std::string quoted_list)
      : options_(options), tag_(tag), list_(std::move(quoted_list)) {}

  void Improper(std::size_t line_number) {
    ++improper_;
    if (options_.verbosity == CheckVerbosity::kWarn) {
      ReportError(list_ + ": " + std::to_string(line_number) + ": improperly formatted " +
                  std::string(tag_) + " checksum line");
    }
  }

  // Result reports the result of one entry. |text| is scratch space, kept
  // from line to line so that a line costs no allocation.
  void Result(const ChecksumEntry& entry, const FileDigest& result, std::string& text) {
    ++entries_;
    if (!result.ok()) {
      if (options_.ignore_missing && result.error_number == ENOENT) return;
      ++unreadable_;
      text.clear();
      AppendQuotedName(text, entry.name);
      text += ": ";
      text += ErrorText(result.error_number);
      ReportError(text);
      if (options_.verbosity != CheckVerbosity::kStatus) {
        PrintResult(entry.name, ": FAILED open or read\n", text);
      }
      return;
    }
    if (SameDigest(result.digest, entry.digest)) {
      ++matched_;
      const bool quiet = options_.verbosity == CheckVerbosity::kStatus ||
                         options_.verbosity == CheckVerbosity::kQuiet;
      if (!quiet) PrintResult(entry.name, ": OK\n", text);
    } else {
      ++mismatched_;
      if (options_.verbosity != CheckVerbosity::kStatus) {
        PrintResult(entry.name, ": FAILED\n", text);
      }
    }
  }

  // Finish reports the summary of the whole list; false when it failed.
  bool Finish() const {
    if (entries_ == 0) {
      ReportError(list_ + ": no properly formatted checksum lines found");
      return false;
    }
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
    return mismatched_ == 0 && unreadable_ == 0 && !(options_.strict && improper_ > 0) &&
           !none_verified;
  }

 private:
  static void PrintResult(std::string_view name, std::string_view verdict, std::string& text) {
    text.clear();
    AppendCheckedName(text, name);
    text += verdict;
    Print(text);
  }

  const CheckOptions& options_;
  std::string_view tag_;
  std::string list_;  // quoted for messages
  std::size_t improper_ = 0;
  std::size_t entries_ = 0;  // properly formatted lines
  std::size_t matched_ = 0;
  std::size_t mismatched_ = 0;
  std::size_t unreadable_ = 0;
};

// Pending is a line of a list, or a list's end, waiting for its turn to be
// reported: the files of the lists are hashed ahead, several at once, and
// everything is reported in the order of the lists.
struct Pending {
  enum class Kind {
    kImproper,  // an improperly formatted line
    kEntry,     // a file to check, added to the digests
    kEnd,       // the end of a list: its summary, or why it failed
  };
  Kind kind = Kind::kEnd;
  std::shared_ptr<ListReport> report;
  std::size_t line_number = 0;
  ChecksumEntry entry;
  std::string failure;  // kEnd: the list could not be opened or read
};

// ListChecker checks lists in order and reports them in that order.
class ListChecker {
 public:
  ListChecker(const DigestAlgorithm& algorithm, const CheckOptions& options, std::size_t jobs)
      : algorithm_(algorithm), options_(options), digests_(algorithm, jobs) {}

  // Check reads the list |list| line by line; its files are hashed ahead.
  void Check(const std::string& list) {
    const bool from_standard_input = list == "-";
    const std::string quoted = QuoteName(from_standard_input ? "standard input" : list);
    // A file listed before that is not a regular file (standard input, a
    // FIFO) is read to its end before the list is looked at, as one job
    // would.
    if (!digests_.Settled()) Drain(true);
    read_standard_input_ = read_standard_input_ || from_standard_input;
    auto report = std::make_shared<ListReport>(options_, algorithm_.tag(), quoted);
    LineReader reader;
    int error_number = 0;
    bool opened = reader.Open(list, error_number);
    if (!opened && OutOfDescriptors(error_number) && !pending_.empty()) {
      // The files hashed ahead hold descriptors that one job would have
      // closed by now.
      Drain(true);
      opened = reader.Open(list, error_number);
    }
    if (!opened) {
      Push(End(report, quoted + ": " + ErrorText(error_number)));
      return;
    }
    if (reader.stream()) {
      // Whoever feeds the list (standard input, a FIFO) may wait for the
      // results of the files before it.
      Drain(true);
      FlushOutput();
    }
    // A listed "-" is standard input, unless that is the list itself (or a
    // key): then the line is improper, as it cannot be checked.
    const bool standard_input_taken = from_standard_input || options_.standard_input_taken;
    ChecksumListParser parser(algorithm_.tag());
    std::string line;
    Pending pending;
    for (;;) {
      const LineReader::Line read = reader.Next(line);
      if (read == LineReader::Line::kEnd) break;
      ++pending.line_number;
      // A line too long to name a file is not a line of the format.
      const ListLine kind = read == LineReader::Line::kTooLong ? ListLine::kImproper
                                                               : parser.Parse(line, pending.entry);
      if (kind == ListLine::kSkipped) continue;
      const bool improper =
          kind == ListLine::kImproper || (standard_input_taken && pending.entry.name == "-");
      pending.kind = improper ? Pending::Kind::kImproper : Pending::Kind::kEntry;
      pending.report = report;
      Push(pending);
    }
    Push(End(report, reader.failed() ? quoted + ": read error" : ""));
  }

  // Finish reports what is left; false when anything failed.
  bool Finish() {
    Drain(true);
    if (read_standard_input_) {
      const std::string error = ClosedStandardInputError();
      if (!error.empty()) {
        ReportError(error);
        passed_ = false;
      }
    }
    return passed_;
  }

 private:
  // Beyond this many lines, or bytes of names, waiting behind a file still
  // hashed, the reading of the list waits too.
  static constexpr std::size_t kMaxPending = 4096;
  static constexpr std::size_t kMaxPendingBytes = std::size_t{16} << 20;

  static Pending End(std::shared_ptr<ListReport> report, std::string failure) {
    Pending pending;
    pending.kind = Pending::Kind::kEnd;
    pending.report = std::move(report);
    pending.failure = std::move(failure);
    return pending;
  }

  void Push(const Pending& pending) {
    try {
      pending_.push_back(pending);
    } catch (const std::bad_alloc&) {
      // Short of memory: what waits is reported first, as one job would
      // have reported it by now.
      Drain(true);
      pending_.push_back(pending);
    }
    pending_bytes_ += pending.entry.name.size();
    // A deque's elements stay where they are while others come and go.
    if (pending.kind == Pending::Kind::kEntry) digests_.Add(pending_.back().entry.name);
    Drain(false);
  }

  // Drain reports the pending lines in order while they are ready: all of
  // them, or up to a file still hashed while there is room to wait.
  void Drain(bool all) {
    while (!pending_.empty()) {
      Pending& front = pending_.front();
      if (front.kind == Pending::Kind::kEntry && !all && !digests_.Full() && !digests_.Ready() &&
          pending_.size() < kMaxPending && pending_bytes_ < kMaxPendingBytes) {
        return;
      }
      switch (front.kind) {
        case Pending::Kind::kImproper:
          front.report->Improper(front.line_number);
          break;
        case Pending::Kind::kEntry:
          read_standard_input_ = read_standard_input_ || front.entry.name == "-";
          front.report->Result(front.entry, digests_.Take(), text_);
          break;
        case Pending::Kind::kEnd:
          if (!front.failure.empty()) {
            ReportError(front.failure);
            passed_ = false;
          } else if (!front.report->Finish()) {
            passed_ = false;
          }
          break;
      }
      pending_bytes_ -= front.entry.name.size();
      pending_.pop_front();
    }
  }

  const DigestAlgorithm& algorithm_;
  const CheckOptions& options_;
  OrderedDigests digests_;
  std::deque<Pending> pending_;
  std::size_t pending_bytes_ = 0;  // of the names in pending_
  std::string text_;               // each result's line, or message
  bool passed_ = true;
  bool read_standard_input_ = false;
};

}  // namespace

ExitStatus CheckLists(const Arguments& lists, const DigestAlgorithm& algorithm,
                      const CheckOptions& options, std::size_t jobs) {
  ListChecker checker(algorithm, options, jobs);
  for (const std::string& list : lists) checker.Check(list);
  return checker.Finish() ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

}  // namespace brevimo_tool
