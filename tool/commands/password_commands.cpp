// brevimo password hash|verify: PBKDF2-HMAC-SHA-256 stored passwords in the
// engines' form, "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", and
// in passlib's and Django's (password/stored_password.h).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/output.h"
#include "tool/commands/commands.h"
#include "tool/common/wipe.h"
#include "tool/input/prompted_line.h"
#include "tool/input/whole_file.h"
#include "tool/password/stored_password.h"
#include "tool/terminal/standard_streams.h"

namespace brevimo_tool {
namespace {

// Top-level help for "brevimo password". It ends at "Options:", and kHelpEnd is the text handed to
// the Command after it. The exit statuses it lists must stay in step with what RunHash and
// RunVerify return.
constexpr char kHelp[] = R"(usage: brevimo password hash [--iterations N]
                             [--format brevimo|passlib|django]
       brevimo password verify --stored-file F|-
       brevimo password verify STORED

Both read the password from standard input: one line, its line end removed.
On a terminal they ask for it without echo. An empty password is refused.

Commands:
  hash      print the stored form of the password, with a fresh random salt:
            "$pbkdf2-sha256$N$<salt>$<hash>" (the engines', the default),
            passlib's or Django's form
  verify    check the password against a stored form in any of these three
            forms, or the plain unsalted SHA-256 of the password as 64
            lower-case hexadecimal characters (an older form, accepted for
            stored passwords made before); prints "valid: yes" or "valid: no"

Options:
)";

// The 10000000 limit named here is enforced by IntegerOption through kMaxIterations for hash, and
// by ReadStoredPassword for verify, not by this text.
constexpr char kHelpEnd[] = R"(
A stored form that could never verify is bad input, as is an iteration
count that is not decimal digits from 1 to 10000000: each iteration costs
time, and hash makes no other count. The limit is the same for both
commands, and for every form.

Exit status: 0 when hashed or when the password matches, 1 when it does not
match, 2 on a usage error, bad input, or when no password could be read.
)";

// Help for hash alone. It says the password is asked for twice on a terminal, which matches
// ReadPassword being called with confirm set in RunHash.
constexpr char kHashHelp[] = R"(usage: brevimo password hash [--iterations N]
                             [--format brevimo|passlib|django]

Prints the stored form of the password, PBKDF2-HMAC-SHA-256 with a fresh
random salt. The password is read from standard input: one line, its line
end removed. On a terminal it is asked for twice, without echo. An empty
password is refused.

Options:
)";

// The salt sizes and encodings listed per form are written by MakeStoredPassword, so a change
// there needs the same change here.
constexpr char kHashHelpEnd[] = R"(
Forms:
  brevimo   "$pbkdf2-sha256$N$<salt>$<hash>", salt (32 bytes) and hash in
            hexadecimal: the engines' form, read by 'brevimo password
            verify' and the engines' verify_password
  passlib   "$pbkdf2-sha256$N$<salt>$<hash>", salt (16 bytes) and hash in
            passlib's base64: passlib's pbkdf2_sha256 (and what uses it)
  django    "pbkdf2_sha256$N$<salt>$<hash>", a salt of 22 letters and digits
            and the hash in base64: Django's PBKDF2PasswordHasher

An iteration count that is not decimal digits from 1 to 10000000 is bad
input: each iteration costs time. The limit is the same for 'brevimo
password verify'.

Exit status: 0 when hashed, 2 on a usage error, bad input, or when no
password could be read.
)";

// The order told here, stored form first and password second on standard input, is the order
// RunVerify reads them in.
constexpr char kVerifyHelp[] = R"(usage: brevimo password verify --stored-file F|-
       brevimo password verify STORED

Checks the password against a stored form, told apart by its fields:
"$pbkdf2-sha256$N$<salt hex>$<64 hex>" ('brevimo password hash'),
"$pbkdf2-sha256$N$<salt>$<43 characters>" (passlib's pbkdf2_sha256),
"pbkdf2_sha256$N$<salt>$<44 characters>" (Django's), or the plain unsalted
SHA-256 of the password as 64 lower-case hexadecimal characters (an older
form, accepted for stored passwords made before); prints "valid: yes" or
"valid: no". The password is read from standard input: one line, its line
end removed. On a terminal it is asked for without echo. An empty password
is refused.

The stored form is the text of the file F; with F '-', the first line of
standard input, the password the next. STORED on the command line, where
ps shows it to every user, is taken for older scripts, with a warning.

Options:
)";

// "Refused before any work" holds because RunVerify parses the stored text before ReadPassword or
// CheckPassword runs.
constexpr char kVerifyHelpEnd[] = R"(
A stored form that could never verify (the wrong number of '$' fields, a
hash of another length or alphabet, an iteration count that is not decimal
digits from 1 to 10000000) is bad input, refused before any work.

Exit status: 0 when the password matches, 1 when it does not, 2 on a usage
error, bad input, or when no password could be read.
)";

// The help string repeats 600000 and 100000, so it must follow kDefaultIterations and
// kAdvisedMinimumIterations if they change.
constexpr OptionRule kIterationsOption{"iterations", true, '\0', "N",
                                       "PBKDF2-HMAC-SHA-256 iterations for hash, 1 to 10000000\n"
                                       "(default 600000, the current OWASP advice); below\n"
                                       "100000 it warns"};
// Its value is turned into a StoredForm by ParseStoredForm in RunHash, and any other word is a
// usage error.
constexpr OptionRule kFormatOption{"format", true, '\0', "FORM",
                                   "for hash: the form written, brevimo (default), passlib\n"
                                   "or django"};
// For '-', the stored form takes the first line of standard input, so the password has to come on
// the line after it.
constexpr OptionRule kStoredFileOption{"stored-file", true, '\0', "F",
                                       "for verify: the stored form is the file F's text (a\n"
                                       "trailing line end ignored); with '-', the first line of\n"
                                       "standard input, the password the next"};

// Only hash accepts --iterations and --format, and only verify accepts --stored-file.
constexpr OptionRule kHashOptions[] = {kIterationsOption, kFormatOption};
constexpr OptionRule kVerifyOptions[] = {kStoredFileOption};

// Used when --iterations is absent.
constexpr std::int64_t kDefaultIterations = 600000;
// Below this count hash still runs and only prints a warning. For example, --iterations 50000
// warns and then hashes.
constexpr std::int64_t kAdvisedMinimumIterations = 100000;

// ReadPassword reads the password line; on a terminal, hashing asks twice,
// since a typing error would otherwise be stored unseen. An empty password
// is refused.
std::optional<std::string> ReadPassword(bool confirm, std::string& error) {
  // If this first read fails, confirm is skipped and the error from ReadLine is prefixed with "no
  // password: " further down.
  std::optional<std::string> password = ReadLine("Password: ", error);
  if (password && confirm && IsTerminal(stdin)) {
    std::optional<std::string> again = ReadLine("Repeat password: ", error);
    const bool same = again && *again == *password;  // the user's own typing, twice
    // The copy is wiped whether or not it matched, so the second entry is never left in memory.
    if (again) Wipe(*again);
    if (!same) {
      Wipe(*password);
      password.reset();
      // When the repeat read itself failed, error keeps ReadLine's message and falls through to
      // the "no password" branch. Only an actual mismatch is reported as "the two passwords
      // differ".
      if (again) {
        error = "the two passwords differ";
        return std::nullopt;
      }
    }
  }
  if (!password) {
    error = "no password: " + error;
    return std::nullopt;
  }
  // This check comes after confirmation, so an empty line typed twice passes the comparison and is
  // refused here.
  if (password->empty()) {
    error = "the password is empty";
    return std::nullopt;
  }
  return password;
}

ExitStatus RunHash(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the password is read from standard input)");
  }
  std::string error;
  // The range is 1 to kMaxIterations, and an out-of-range or non-numeric value is a usage error
  // before any password is read.
  const std::optional<std::int64_t> iterations =
      IntegerOption(options, kIterationsOption, 1, kMaxIterations, kDefaultIterations, error);
  if (!iterations) return UsageError(name, error);
  // The engines' form is the default, replaced only when --format is given.
  std::optional<StoredForm> form = StoredForm::kEngines;
  if (const std::string* format = options.Value(kFormatOption)) {
    form = ParseStoredForm(*format);
    if (!form) {
      return UsageError(name,
                        "--format: expected brevimo, passlib or django, got '" + *format + "'");
    }
  }
  if (*iterations < kAdvisedMinimumIterations) {
    ReportError("warning: " + std::to_string(*iterations) +
                " iterations are few against guessing; the current advice for "
                "PBKDF2-HMAC-SHA-256 is 600000");
  }

  std::optional<std::string> password = ReadPassword(/*confirm=*/true, error);
  if (!password) return InputError(error);
  // Every return after this point wipes the password, including the random-source failure below.
  const WipeOnExit wipe_password(*password);
  const std::string stored = MakeStoredPassword(*password, *iterations, *form);
  // An empty result is taken to mean no salt could be made. It is reported as bad input and
  // nothing is printed.
  if (stored.empty()) {
    ReportError("the system's random source failed; no salt was made");
    return ExitStatus::kBadInput;
  }
  Print(stored + "\n");
  return ExitStatus::kSuccess;
}

// ReadStoredText reads the stored form from |stored_file|, or from the
// first line of standard input when it is "-".
std::optional<std::string> ReadStoredText(const std::string& stored_file, std::string& error) {
  // A named file is read with ReadSecretFile. Only "-" takes the stored form as a line of standard
  // input.
  if (stored_file != "-") return ReadSecretFile(stored_file, error);
  std::optional<std::string> text = ReadLine("Stored password: ", error);
  if (!text) error = "no stored password: " + error;
  return text;
}

ExitStatus RunVerify(std::string_view name, const Options& options) {
  // The stored form: from --stored-file, or the argument, with a warning.
  const std::string* stored_file = options.Value(kStoredFileOption);
  // Exactly one operand is required without --stored-file, and none with it. Giving both, or
  // neither, is a usage error.
  if (options.operands().size() != (stored_file == nullptr ? 1u : 0u)) {
    return UsageError(name,
                      "expected --stored-file F (or - for standard input), or the stored hash "
                      "as one argument");
  }
  std::string error;
  std::optional<std::string> text;
  if (stored_file == nullptr) {
    ReportError(
        "warning: the stored password on the command line is shown by ps to every user; use "
        "--stored-file F, or --stored-file - and standard input");
    // The stored text here comes straight from the argument, so no read can fail and error stays
    // empty.
    text = options.operands().front();
  } else {
    text = ReadStoredText(*stored_file, error);
    if (!text) return InputError(error);
  }
  // text is set on every path that reaches this line, since a failed read has already returned.
  const WipeOnExit wipe_text(*text);

  // Judged before any password is asked for, or any hashing done.
  std::string problem;
  // Parsing comes before the password prompt, so a malformed stored form exits 2 without asking.
  // With --stored-file -, the line already consumed was the stored form.
  const std::optional<StoredPassword> stored = ReadStoredPassword(*text, problem);
  if (!stored) {
    ReportError("the stored password is malformed: " + problem);
    return ExitStatus::kBadInput;
  }

  std::optional<std::string> password = ReadPassword(/*confirm=*/false, error);
  if (!password) return InputError(error);
  const WipeOnExit wipe_password(*password);
  // A mismatch is not an error. It prints "valid: no" and returns kCheckFailed, which the help
  // gives as status 1.
  const bool valid = CheckPassword(*password, *stored);
  Print(valid ? "valid: yes\n" : "valid: no\n");
  return valid ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

// RunHash is bound here to the hash options and help texts, and "brevimo password hash" is its
// usage name.
const Command kHashCommand = {
    "brevimo password hash", kHashOptions, kHashHelp, {20}, kHashHelpEnd, RunHash, {}, false, true,
};
// RunVerify is bound to the --stored-file option alone, so hash's options are not accepted here.
const Command kVerifyCommand = {
    "brevimo password verify",
    kVerifyOptions,
    kVerifyHelp,
    {20},
    kVerifyHelpEnd,
    RunVerify,
    {},
    false,
    true,
};
// These are the two subcommands reachable under kPasswordCommand.
constexpr const Command* kCommands[] = {&kHashCommand, &kVerifyCommand};

}  // namespace

// This is the only definition outside the anonymous namespace. It has no options and no run
// function (nullptr), and leaves the work to kCommands.
const Command kPasswordCommand = {"brevimo password", {},      kHelp,    {20},
                                  kHelpEnd,           nullptr, kCommands};

}  // namespace brevimo_tool
