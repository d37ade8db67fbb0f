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

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/error_text.h"
#include "cli/output.h"
#include "digest/checksum_check.h"
#include "digest/checksum_list.h"
#include "digest/file_digest.h"
#include "digest/name_quoting.h"
#include "digest/ordered_digests.h"
#include "input/key_file.h"
#include "input/wipe.h"
#include "system/available_cpus.h"

namespace brevimo_tool {
namespace {

constexpr char kSha256Help[] = R"(usage: brevimo sha256 [OPTION]... [FILE]...
       brevimo sha256 --check [OPTION]... [SUMS]...

Prints the SHA-256 digest of each FILE as "<64 hex>  <name>", byte for byte
the output of coreutils sha256sum, whose options it takes. With no FILE, or
when FILE is -, reads standard input. A name holding a backslash or line end
is escaped ("\\", "\n", "\r") and its line starts with a backslash.

Options:
  -b, --binary          mark each line as read in binary mode: " *<name>"
  -c, --check           check the digests listed in each SUMS file (standard
                        input when none), written as this command or
                        sha256sum writes them, BSD-style or OpenSSL-style;
                        prints "<name>: OK", "<name>: FAILED", or
                        "<name>: FAILED open or read"
      --tag             write BSD-style lines: "SHA256 (<name>) = <64 hex>"
  -t, --text            mark each line as read in text mode (the default)
  -z, --zero            end each line with NUL, not a line feed, and never
                        escape names
  -j, --jobs=N          hash with N threads, several files at once on each
                        (default: the CPUs this process may use); output
                        and exit status are the same for any N, and N = 1
                        hashes one file after the other on one thread
Only with --check:
      --ignore-missing  pass over listed files that do not exist
      --quiet           print no "<name>: OK" lines
      --status          print nothing; the exit status tells
      --strict          fail on improperly formatted lines
  -w, --warn            report each improperly formatted line
  -h, --help            show this help
      --version         print the version

Options may be bundled (-cw) and long ones abbreviated (--che); --quiet,
--status and --warn override one another, as do --binary and --text.
Started as "sha256sum" (a link or copy of this program so named), it is this
command under that name.

Exit status: 0 on success; 1 when a FILE or listed file cannot be read, a
digest does not match, a SUMS file has no properly formatted line or cannot
be read, with --ignore-missing no file was verified, or with --strict a line
is improperly formatted; 2 on a usage error.
)";

constexpr char kHmacHelp[] = R"help(usage: brevimo hmac-sha256 --key-file KEY [OPTION]... [FILE]...
       brevimo hmac-sha256 --key-file KEY --check [OPTION]... [SUMS]...

Prints the HMAC-SHA-256 of each FILE under the key as "<64 hex>  <name>",
in the format of sha256sum, or checks a list of them. With no FILE, or when
FILE is -, reads standard input.

Options:
  --key-file KEY   the key: the bytes of the file KEY exactly as stored, a
                   line end at the end included, as for every --key-file
                   of brevimo; at most 64 KiB. KEY may be - (standard
                   input) when no FILE or SUMS is.
  --tag            write BSD-style lines: "HMAC-SHA256 (<name>) = <64 hex>"
  -b, -c, -j, -t, -z, --ignore-missing, --quiet, --status, --strict, -w
                   as for brevimo sha256
  -h, --help       show this help

A key file without a line end is the same key to 'brevimo token', to
BREVIMO_SESSION_SIGNING_KEY="$(cat KEY)" and to openssl:
  head -c 32 /dev/urandom | base64 | tr -d '\n' > KEY
  openssl dgst -sha256 -hmac "$(cat KEY)" FILE

Exit status: 0 on success; 1 when a FILE or listed file cannot be read or a
MAC does not match, and in the other cases of brevimo sha256; 2 on a usage
error or a key that cannot be read.
)help";

// The options of sha256sum, and the tool's own --help and --version.
std::vector<OptionRule> DigestRules() {
  return {
      {"binary", false, 'b'},
      {"check", false, 'c'},
      {"tag"},
      {"text", false, 't'},
      {"zero", false, 'z'},
      {"jobs", true, 'j'},
      {"ignore-missing"},
      {"quiet"},
      {"status"},
      {"strict"},
      {"warn", false, 'w'},
      {"help", false, 'h'},
      {"version"},
  };
}

// Threads beyond this many would only wait for one another.
constexpr std::int64_t kMaxJobs = 1024;

// DigestCommand is a parsed digest command line.
struct DigestCommand {
  bool check = false;
  std::size_t jobs = 1;  // threads that hash
  DigestLineFormat format;
  CheckOptions check_options;
  // FILEs or SUMS lists ("-" when none was given), not copied: there may
  // be many thousands.
  const Arguments* files = nullptr;
};

// ReadDigestCommand checks the combinations of options as sha256sum does,
// in its order, and fills |command|, which refers to |options|. Returns the
// usage error, or "".
std::string ReadDigestCommand(const Options& options, DigestCommand& command) {
  const std::string_view mode = options.LastOf({"binary", "text", "tag"});
  const bool check = options.Has("check");
  if (options.Has("tag") && mode == "text") return "--tag does not support --text mode";
  if (check && options.Has("zero")) {
    return "the --zero option is not supported when verifying checksums";
  }
  if (check && options.Has("tag")) {
    return "the --tag option is meaningless when verifying checksums";
  }
  if (check && !mode.empty()) {
    return "the --binary and --text options are meaningless when verifying checksums";
  }
  if (!check) {
    for (const char* only_checking : {"ignore-missing", "status", "quiet", "warn", "strict"}) {
      if (options.Has(only_checking)) {
        return std::string("the --") + only_checking +
               " option is meaningful only when verifying checksums";
      }
    }
  }

  std::string error;
  const std::optional<std::int64_t> jobs = IntegerOption(
      options, "jobs", 1, kMaxJobs,
      static_cast<std::int64_t>(std::min<std::size_t>(AvailableCpus(), kMaxJobs)), error);
  if (!jobs) return error;

  command.check = check;
  command.jobs = static_cast<std::size_t>(*jobs);
  command.format.tag = options.Has("tag");
  command.format.binary = mode == "binary" || mode == "tag";
  command.format.zero = options.Has("zero");
  const std::string_view verbosity = options.LastOf({"status", "quiet", "warn"});
  command.check_options.verbosity = verbosity == "status"  ? CheckVerbosity::kStatus
                                    : verbosity == "quiet" ? CheckVerbosity::kQuiet
                                    : verbosity == "warn"  ? CheckVerbosity::kWarn
                                                           : CheckVerbosity::kNormal;
  command.check_options.strict = options.Has("strict");
  command.check_options.ignore_missing = options.Has("ignore-missing");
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
  OrderedDigests digests(algorithm, jobs);
  ExitStatus status = ExitStatus::kSuccess;
  bool read_standard_input = false;
  std::size_t reported = 0;
  std::string message;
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
    Print(FormatDigestLine(algorithm.tag(), result.digest, name, format));
  };
  for (std::size_t added = 0; added < files.size();) {
    digests.Add(files[added++]);
    while (reported < added && (digests.Full() || digests.Ready())) report_next();
  }
  while (reported < files.size()) report_next();
  if (read_standard_input) {
    const std::string error = ClosedStandardInputError();
    if (!error.empty()) {
      ReportError(error);
      status = ExitStatus::kCheckFailed;
    }
  }
  return status;
}

// Help returns |text| with the command named as it was started.
std::string Help(std::string_view text, std::string_view command) {
  std::string help(text);
  const std::string_view own = "brevimo sha256";
  if (command == own) return help;
  for (std::size_t at = help.find(own); at != std::string::npos; at = help.find(own, at)) {
    help.replace(at, own.size(), command);
    at += command.size();
  }
  return help;
}

// RunSha256As runs brevimo sha256 under the name |command|.
ExitStatus RunSha256As(std::string_view command, const Arguments& args) {
  if (WantsHelp(args)) {
    Print(Help(kSha256Help, command));
    return ExitStatus::kSuccess;
  }
  std::string error;
  const std::optional<Options> options = ParseOptions(args, DigestRules(), error);
  if (!options) return UsageError(command, error);
  if (options->Has("help")) {
    Print(Help(kSha256Help, command));
    return ExitStatus::kSuccess;
  }
  if (options->Has("version")) {
    Print("brevimo " BREVIMO_VERSION "\n");
    return ExitStatus::kSuccess;
  }
  DigestCommand parsed;
  error = ReadDigestCommand(*options, parsed);
  if (!error.empty()) return UsageError(command, error);

  const DigestAlgorithm algorithm = DigestAlgorithm::Sha256();
  if (parsed.check) return CheckLists(*parsed.files, algorithm, parsed.check_options, parsed.jobs);
  return PrintDigests(*parsed.files, algorithm, parsed.format, parsed.jobs);
}

}  // namespace

ExitStatus RunSha256(const Arguments& args) { return RunSha256As("brevimo sha256", args); }

ExitStatus RunSha256sum(const Arguments& args) { return RunSha256As("sha256sum", args); }

ExitStatus RunHmacSha256(const Arguments& args) {
  constexpr char kCommand[] = "brevimo hmac-sha256";
  if (WantsHelp(args)) {
    Print(kHmacHelp);
    return ExitStatus::kSuccess;
  }
  std::vector<OptionRule> rules = DigestRules();
  rules.pop_back();  // no --version of its own
  rules.push_back({"key-file", true});
  std::string error;
  const std::optional<Options> options = ParseOptions(args, rules, error);
  if (!options) return UsageError(kCommand, error);
  if (options->Has("help")) {
    Print(kHmacHelp);
    return ExitStatus::kSuccess;
  }
  DigestCommand parsed;
  error = ReadDigestCommand(*options, parsed);
  if (!error.empty()) return UsageError(kCommand, error);
  const std::string* key_file = options->Value("key-file");
  if (key_file == nullptr) return UsageError(kCommand, "--key-file is required");
  const bool key_on_standard_input = *key_file == "-";
  if (key_on_standard_input) {
    for (const std::string& file : *parsed.files) {
      if (file == "-") {
        return UsageError(kCommand,
                          "--key-file - reads the key from standard input; a FILE cannot "
                          "be standard input too (name the files)");
      }
    }
  }

  std::optional<std::string> key = ReadKeyFile(*key_file, error);
  if (!key) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  const WipeOnExit wipe_key(*key);
  const DigestAlgorithm algorithm =
      DigestAlgorithm::HmacSha256(reinterpret_cast<const std::uint8_t*>(key->data()), key->size());
  if (parsed.check) {
    parsed.check_options.standard_input_taken = key_on_standard_input;
    return CheckLists(*parsed.files, algorithm, parsed.check_options, parsed.jobs);
  }
  return PrintDigests(*parsed.files, algorithm, parsed.format, parsed.jobs);
}

}  // namespace brevimo_tool
