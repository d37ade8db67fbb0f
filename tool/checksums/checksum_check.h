// brevimo sha256 --check: the digests listed in checksum lists, checked
// against the files they name, with the output, messages and exit status
// of sha256sum -c.
#ifndef BREVIMO_TOOL_CHECKSUMS_CHECKSUM_CHECK_H_
#define BREVIMO_TOOL_CHECKSUMS_CHECKSUM_CHECK_H_

#include <cstddef>

#include "tool/cli/command_line.h"
#include "tool/digest/file_digest.h"

namespace brevimo_tool {

// CheckVerbosity is how much a check prints. The options that choose it
// override one another: the last given counts.
enum class CheckVerbosity {
  kStatus,  // --status: nothing on standard output, no summary
  kQuiet,   // --quiet: no "<name>: OK" lines
  kNormal,  // every result
  kWarn,    // --warn: every result, and each improperly formatted line
};

struct CheckOptions {
  CheckVerbosity verbosity = CheckVerbosity::kNormal;
  bool strict = false;          // an improperly formatted line fails the list
  bool ignore_missing = false;  // a listed file that does not exist is passed over
  // Standard input is already read for something else (a key): a list or
  // an entry "-" cannot have it.
  bool standard_input_taken = false;
};

// CheckLists checks every list in |lists| ("-": standard input) in order,
// reading each line by line, and reports as sha256sum -c does: a line per
// listed file, messages for files that cannot be read, a summary per list.
// A list that cannot be opened or read is reported and the others are
// still checked. |jobs| threads hash the listed files, several at once
// (OrderedDigests); what is reported, and in which order, is the same for
// any number. Returns kCheckFailed when anything failed.
ExitStatus CheckLists(const Arguments& lists, const DigestAlgorithm& algorithm,
                      const CheckOptions& options, std::size_t jobs);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CHECKSUMS_CHECKSUM_CHECK_H_
