// brevimo sha256 and brevimo hmac-sha256: digests of files written, or
// checked, with the options, output, messages and exit statuses of coreutils
// sha256sum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/checksums/checksum_check.h"
#include "tool/checksums/checksum_list.h"
#include "tool/checksums/name_quoting.h"
#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/output.h"
#include "tool/commands/commands.h"
#include "tool/common/error_text.h"
#include "tool/common/wipe.h"
#include "tool/digest/file_digest.h"
#include "tool/digest/ordered_digests.h"
#include "tool/input/key_file.h"
#include "tool/system/available_cpus.h"

namespace brevimo_tool {
namespace {

// HelpText adds the option list after "Options:" and then kSha256HelpEnd. Layout {24, true} names
// options GNU style ("-j, --jobs=N"), so "      --ignore-missing" (22 columns) plus the two-space
// gap just reaches column 24.
constexpr char kSha256Help[] = R"(usage: brevimo sha256 [OPTION]... [FILE]...
       brevimo sha256 --check [OPTION]... [SUMS]...

Prints the SHA-256 digest of each FILE as "<64 hex>  <name>", byte for byte
the output of coreutils sha256sum, whose options it takes. With no FILE, or
when FILE is -, reads standard input. A name holding a backslash or line end
is escaped ("\\", "\n", "\r") and its line starts with a backslash.

Options:
)";

constexpr char kSha256HelpEnd[] = R"(
Options may be bundled (-cw) and long ones abbreviated (--che); --quiet,
--status and --warn override one another, as do --binary and --text.
Started as "sha256sum" (a link or copy of this program so named), it is this
command under that name.

Exit status: 0 on success; 1 when a FILE or listed file cannot be read, a
digest does not match, a SUMS file has no properly formatted line or cannot
be read, with --ignore-missing no file was verified, or with --strict a line
is improperly formatted; 2 on a usage error.
)";

constexpr OptionRule kBinaryOption{"binary", false, 'b', "",
                                   R"(mark each line as read in binary mode: " *<name>")"};
// Each '\n' starts a new line at the layout's column; the plain "\n" pieces sit between raw
// literals, which cannot hold an escape.
constexpr OptionRule kCheckOption{"check", false, 'c', "",
                                  "check the digests listed in each SUMS file (standard\n"
                                  "input when none), written as this command or\n"
                                  "sha256sum writes them, BSD-style or OpenSSL-style;\n"
                                  R"(prints "<name>: OK", "<name>: FAILED", or)"
                                  "\n"
                                  R"("<name>: FAILED open or read")"};
constexpr OptionRule kTagOption{"tag", false, '\0', "",
                                R"(write BSD-style lines: "SHA256 (<name>) = <64 hex>")"};
constexpr OptionRule kTextOption{"text", false, 't', "",
                                 "mark each line as read in text mode (the default)"};
constexpr OptionRule kZeroOption{"zero", false, 'z', "",
                                 "end each line with NUL, not a line feed, and never\n"
                                 "escape names"};
// Read by IntegerOption within [1, kMaxJobs]; anything else is a usage error.
constexpr OptionRule kJobsOption{"jobs", true, 'j', "N",
                                 "hash with N threads, several files at once on each\n"
                                 "(default: the CPUs this process may use); output\n"
                                 "and exit status are the same for any N, and N = 1\n"
                                 "hashes one file after the other on one thread"};
constexpr OptionRule kIgnoreMissingOption{"ignore-missing", false, '\0', "",
                                          "pass over listed files that do not exist"};
constexpr OptionRule kQuietOption{"quiet", false, '\0', "", R"(print no "<name>: OK" lines)"};
constexpr OptionRule kStatusOption{"status", false, '\0', "",
                                   "print nothing; the exit status tells"};
constexpr OptionRule kStrictOption{"strict", false, '\0', "", "fail on improperly formatted lines"};
constexpr OptionRule kWarnOption{"warn", false, 'w', "", "report each improperly formatted line"};
// Only kHmacOptions takes this row, marked there with Required.
constexpr OptionRule kKeyFileOption{"key-file", true, '\0', "KEY",
                                    "the key: the bytes of the file KEY exactly as stored, a\n"
                                    "line end at the end included, as for every --key-file\n"
                                    "of brevimo; at most 64 KiB. KEY may be - (standard\n"
                                    "input) when no FILE or SUMS is."};

// The options of sha256sum, and the tool's own --help and --version.
constexpr OptionRule kSha256Options[] = {
    kBinaryOption,
    kCheckOption,
    kTagOption,
    kTextOption,
    kZeroOption,
    kJobsOption,
    {"", false, '\0', "", "Only with --check:"},
    kIgnoreMissingOption,
    kQuietOption,
    kStatusOption,
    kStrictOption,
    kWarnOption,
    kHelpOption,
    kVersionOption,
};

constexpr char kHmacHelp[] = R"help(usage: brevimo hmac-sha256 --key-file KEY [OPTION]... [FILE]...
       brevimo hmac-sha256 --key-file KEY --check [OPTION]... [SUMS]...

Prints the HMAC-SHA-256 of each FILE under the key as "<64 hex>  <name>",
in the format of sha256sum, or checks a list of them. With no FILE, or when
FILE is -, reads standard input.

Options:
)help";

// The delimiter "help" lets the text hold )" as in "$(cat KEY)", which would end a plain R"(
// literal.
constexpr char kHmacHelpEnd[] = R"help(
A key that ends in a line end gets a note on standard error (not with
--status): the line end is part of the key, which "$(cat KEY)" drops. A key
file without a line end is the same key to 'brevimo token', to
BREVIMO_SESSION_SIGNING_KEY="$(cat KEY)" and to openssl:
  head -c 32 /dev/urandom | base64 | tr -d '\n' > KEY
  openssl dgst -sha256 -hmac "$(cat KEY)" FILE

Exit status: 0 on success; 1 when a FILE or listed file cannot be read or a
MAC does not match, and in the other cases of brevimo sha256; 2 on a usage
error or a key that cannot be read.
)help";

// OptionList merges neighbouring rows with equal help, so the ten rows from --binary to --warn in
// kHmacOptions become one entry: "  -b, -c, -j, -t, -z, --ignore-missing, --quiet, --status,
// --strict, -w" is 71 columns, past column 19, so this text goes on the next line from column 19.
constexpr char kAsForSha256[] = "as for brevimo sha256";

// The options of brevimo sha256 but its --version, and the key.
constexpr OptionRule kHmacOptions[] = {
    Required(kKeyFileOption),
    WithHelp(kTagOption, R"(write BSD-style lines: "HMAC-SHA256 (<name>) = <64 hex>")"),
    WithHelp(kBinaryOption, kAsForSha256),
    WithHelp(kCheckOption, kAsForSha256),
    WithHelp(kJobsOption, kAsForSha256),
    WithHelp(kTextOption, kAsForSha256),
    WithHelp(kZeroOption, kAsForSha256),
    WithHelp(kIgnoreMissingOption, kAsForSha256),
    WithHelp(kQuietOption, kAsForSha256),
    WithHelp(kStatusOption, kAsForSha256),
    WithHelp(kStrictOption, kAsForSha256),
    WithHelp(kWarnOption, kAsForSha256),
    kHelpOption,
};

// Threads beyond this many would only wait for one another.
constexpr std::int64_t kMaxJobs = 1024;

// DigestCommand is a parsed digest command line.
struct DigestCommand {
  bool check = false;
  // Replaced by ReadDigestCommand with the --jobs value or its fallback.
  std::size_t jobs = 1;  // threads that hash
  // Used only when printing digests.
  DigestLineFormat format;
  // Used only with --check; standard_input_taken is set only by RunHmacSha256.
  CheckOptions check_options;
  // FILEs or SUMS lists ("-" when none was given), not copied: there may
  // be many thousands.
  const Arguments* files = nullptr;
};

// ReadDigestCommand checks the combinations of options as sha256sum does,
// in its order, and fills |command|, which refers to |options|. Returns the
// usage error, or "".
std::string ReadDigestCommand(const Options& options, DigestCommand& command) {
  // --tag counts as a mode because it implies binary marks: "--text --tag" leaves tag, while
  // "--tag --text" leaves text and fails on the next line.
  const OptionRule* mode = options.LastOf({&kBinaryOption, &kTextOption, &kTagOption});
  const bool check = options.Has(kCheckOption);
  // The checks run in sha256sum's order; the first that fails is the one reported.
  if (options.Has(kTagOption) && mode == &kTextOption) return "--tag does not support --text mode";
  if (check && options.Has(kZeroOption)) {
    return "the --zero option is not supported when verifying checksums";
  }
  if (check && options.Has(kTagOption)) {
    return "the --tag option is meaningless when verifying checksums";
  }
  // --tag was refused above, so a mode here means --binary or --text.
  if (check && mode != nullptr) {
    return "the --binary and --text options are meaningless when verifying checksums";
  }
  // Only the first given of these, in this list's order, is named: "--warn --status" without
  // --check reports --status.
  if (!check) {
    for (const OptionRule* only_checking :
         {&kIgnoreMissingOption, &kStatusOption, &kQuietOption, &kWarnOption, &kStrictOption}) {
      if (options.Has(*only_checking)) {
        return "the --" + std::string(only_checking->name) +
               " option is meaningful only when verifying checksums";
      }
    }
  }

  std::string error;
  // The fallback is capped at kMaxJobs before the cast, so it fits in int64; on a bad value
  // IntegerOption leaves the message in |error|.
  const std::optional<std::int64_t> jobs = IntegerOption(
      options, kJobsOption, 1, kMaxJobs,
      static_cast<std::int64_t>(std::min<std::size_t>(AvailableCpus(), kMaxJobs)), error);
  if (!jobs) return error;

  // |command| is filled only after every check passes, so a usage error leaves it untouched.
  command.check = check;
  command.jobs = static_cast<std::size_t>(*jobs);
  command.format.tag = options.Has(kTagOption);
  // --tag lines are marked binary; --text alone, or no mode option, gives text marks.
  command.format.binary = mode == &kBinaryOption || mode == &kTagOption;
  command.format.zero = options.Has(kZeroOption);
  // The last given of the three decides; none gives normal output with "OK" lines.
  const OptionRule* verbosity = options.LastOf({&kStatusOption, &kQuietOption, &kWarnOption});
  command.check_options.verbosity = verbosity == &kStatusOption  ? CheckVerbosity::kStatus
                                    : verbosity == &kQuietOption ? CheckVerbosity::kQuiet
                                    : verbosity == &kWarnOption  ? CheckVerbosity::kWarn
                                                                 : CheckVerbosity::kNormal;
  command.check_options.strict = options.Has(kStrictOption);
  command.check_options.ignore_missing = options.Has(kIgnoreMissingOption);
  // Static, so the pointer kept in command.files stays valid after return; otherwise it points
  // into |options|, which must outlive |command|.
  static const Arguments kStandardInput = {"-"};
  command.files = options.operands().empty() ? &kStandardInput : &options.operands();
  return "";
}

// PrintDigests prints the digest line of each file in order, reporting
// those that cannot be read. |jobs| threads hash the files, several at
// once (OrderedDigests); what is printed, and in which order, is the same
// for any number.
ExitStatus PrintDigests(const Arguments& files, const DigestAlgorithm& algorithm,
                        const DigestLineFormat& format, std::size_t jobs) {
  // Sized for every file; files are added by the loop below and taken back in the order they were
  // added.
  OrderedDigests digests(algorithm, jobs, files.size());
  ExitStatus status = ExitStatus::kSuccess;
  // Set once any name is "-", so the closing of standard input is checked after the last file.
  bool read_standard_input = false;
  std::size_t reported = 0;
  std::string message;
  std::string line;  // kept from file to file: a line costs no allocation
  // Takes the next unreported file's result; a file that cannot be read is reported as its quoted
  // name, ": " and the error text, sets status 1, and the remaining files still go on.
  const auto report_next = [&] {
    const std::string& name = files[reported++];
    read_standard_input = read_standard_input || name == "-";
    const FileDigest result = digests.Take();
    if (!result.ok()) {
      message.clear();
      AppendQuotedName(message, name);
      message += ": ";
      message += ErrorText(result.error_number);
      ReportError(message);
      status = ExitStatus::kCheckFailed;
      return;
    }
    line.clear();
    AppendDigestLine(line, algorithm.tag(), result.digest, name, format);
    Print(line);
  };
  // After each Add, results are printed while the queue is full or the next is ready, so printing
  // keeps pace with hashing; the loop after this one prints whatever is left.
  for (std::size_t added = 0; added < files.size();) {
    digests.Add(files[added++]);
    while (reported < added && (digests.Full() || digests.Ready())) report_next();
  }
  while (reported < files.size()) report_next();
  // A non-empty error about closing standard input is reported and makes the status 1, even when
  // every digest was printed.
  if (read_standard_input) {
    const std::string error = ClosedStandardInputError();
    if (!error.empty()) {
      ReportError(error);
      status = ExitStatus::kCheckFailed;
    }
  }
  return status;
}

// |name| is the command as run ("sha256sum" when started so), used in the usage error's pointer to
// help.
ExitStatus RunSha256(std::string_view name, const Options& options) {
  DigestCommand parsed;
  const std::string error = ReadDigestCommand(options, parsed);
  if (!error.empty()) return UsageError(name, error);
  const DigestAlgorithm algorithm = DigestAlgorithm::Sha256();
  if (parsed.check) return CheckLists(*parsed.files, algorithm, parsed.check_options, parsed.jobs);
  return PrintDigests(*parsed.files, algorithm, parsed.format, parsed.jobs);
}

ExitStatus RunHmacSha256(std::string_view name, const Options& options) {
  DigestCommand parsed;
  std::string error = ReadDigestCommand(options, parsed);
  if (!error.empty()) return UsageError(name, error);
  const std::string* key_file = options.Value(kKeyFileOption);  // required
  // With the key on standard input, no FILE may be "-", and that includes the "-" that stands for
  // no operands: "--key-file -" with no FILE is this usage error.
  const bool key_on_standard_input = *key_file == "-";
  if (key_on_standard_input) {
    for (const std::string& file : *parsed.files) {
      if (file == "-") {
        return UsageError(name,
                          "--key-file - reads the key from standard input; a FILE cannot "
                          "be standard input too (name the files)");
      }
    }
  }

  // A key that cannot be read exits 2 with ReadKeyFile's message, not as a usage error.
  std::optional<std::string> key = ReadKeyFile(*key_file, error);
  if (!key) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  // Declared right after the key is read, so it stays in scope through both returns below.
  const WipeOnExit wipe_key(*key);
  // --quiet still shows the note; only --status hides it.
  if (EndsWithLineEnd(*key) && parsed.check_options.verbosity != CheckVerbosity::kStatus) {
    // The MAC is the key's exactly; this only says why another tool that
    // takes the file's text may differ.
    const std::string which =
        key_on_standard_input ? "the key on standard input" : "the key file " + *key_file;
    ReportError("note: " + which +
                " ends in a line end, which is part of the key; the shell's \"$(cat KEY)\" "
                "drops it, so openssl dgst -hmac \"$(cat KEY)\" gives another MAC (a key "
                "without a line end: head -c 32 /dev/urandom | base64 | tr -d '\\n' > KEY)");
  }
  // The key's chars are passed as the unsigned bytes HMAC takes, with any line end at the end
  // included.
  const DigestAlgorithm algorithm =
      DigestAlgorithm::HmacSha256(reinterpret_cast<const std::uint8_t*>(key->data()), key->size());
  if (parsed.check) {
    // Tells CheckLists that standard input holds the key; a "-" among the SUMS lists was already
    // refused above.
    parsed.check_options.standard_input_taken = key_on_standard_input;
    return CheckLists(*parsed.files, algorithm, parsed.check_options, parsed.jobs);
  }
  return PrintDigests(*parsed.files, algorithm, parsed.format, parsed.jobs);
}

}  // namespace

// Layout {24, true}: descriptions from column 24, with GNU-style names.
const Command kSha256Command = {"brevimo sha256", kSha256Options, kSha256Help, {24, true},
                                kSha256HelpEnd,   RunSha256,      {},          true};

// Layout {19}: not GNU style, so "--key-file KEY" (16 columns plus the gap) fits before column 19.
const Command kHmacSha256Command = {
    "brevimo hmac-sha256", kHmacOptions, kHmacHelp, {19}, kHmacHelpEnd,
    RunHmacSha256,         {},           true,      true};

}  // namespace brevimo_tool
