// brevimo password hash|verify: the engines' PBKDF2-HMAC-SHA-256 stored
// password form, "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "input/prompted_line.h"
#include "input/whole_file.h"
#include "input/wipe.h"
#include "system/standard_streams.h"

namespace brevimo_tool {
namespace {

using brevimo::SecureAuthEngine;

constexpr char kHelp[] = R"(usage: brevimo password hash [--iterations N]
       brevimo password verify (STORED | --stored-file F)

Both read the password from standard input: one line, its line end removed.
On a terminal they ask for it without echo. An empty password is refused.

Commands:
  hash      print the stored form "$pbkdf2-sha256$N$<salt>$<hash>" of the
            password, with a fresh random 32-byte salt
  verify    check the password against a stored form: one made by hash,
            or the plain unsalted SHA-256 of the password as 64 lower-case
            hexadecimal characters (an older form, accepted for stored
            passwords made before); prints "valid: yes" or "valid: no"

Options:
)";

constexpr char kHelpEnd[] = R"(
A stored form that could never verify (not five '$' fields, a hash that is
not 64 lower-case hexadecimal characters) is bad input, as is an iteration
count that is not decimal digits from 1 to 10000000: each iteration costs
time, and hash makes no other count. The limit is the same for both
commands.

Exit status: 0 when hashed or when the password matches, 1 when it does not
match, 2 on a usage error, bad input, or when no password could be read.
)";

constexpr char kHashHelp[] = R"(usage: brevimo password hash [--iterations N]

Prints the stored form "$pbkdf2-sha256$N$<salt>$<hash>" of the password,
with a fresh random 32-byte salt. The password is read from standard input:
one line, its line end removed. On a terminal it is asked for twice, without
echo. An empty password is refused.

Options:
)";

constexpr char kHashHelpEnd[] = R"(
An iteration count that is not decimal digits from 1 to 10000000 is bad
input: each iteration costs time. The limit is the same for 'brevimo
password verify'.

Exit status: 0 when hashed, 2 on a usage error, bad input, or when no
password could be read.
)";

constexpr char kVerifyHelp[] = R"(usage: brevimo password verify (STORED | --stored-file F)

Checks the password against a stored form: one made by 'brevimo password
hash', or the plain unsalted SHA-256 of the password as 64 lower-case
hexadecimal characters (an older form, accepted for stored passwords made
before); prints "valid: yes" or "valid: no". The password is read from
standard input: one line, its line end removed. On a terminal it is asked
for without echo. An empty password is refused.

Options:
)";

constexpr char kVerifyHelpEnd[] = R"(
A stored form that could never verify (not five '$' fields, an iteration
count that is not decimal digits from 1 to 10000000, a hash that is not 64
lower-case hexadecimal characters) is bad input.

Exit status: 0 when the password matches, 1 when it does not, 2 on a usage
error, bad input, or when no password could be read.
)";

constexpr OptionRule kHashOptions[] = {
    {"iterations", true, '\0', "N",
     "PBKDF2-HMAC-SHA-256 iterations for hash, 1 to 10000000\n"
     "(default 600000, the current OWASP advice); below\n"
     "100000 it warns"},
};

constexpr OptionRule kVerifyOptions[] = {
    {"stored-file", true, '\0', "F",
     "for verify: the stored form is the file F's text (a\n"
     "trailing line end ignored), so that it need not be\n"
     "quoted on the command line"},
};

constexpr std::int64_t kDefaultIterations = 600000;
constexpr std::int64_t kAdvisedMinimumIterations = 100000;
static_assert(SecureAuthEngine::kMaxPasswordIterations == 10000000, "the limit the help names");

// ReadPassword reads the password line; on a terminal, hashing asks twice,
// since a typing error would otherwise be stored unseen. An empty password
// is refused.
std::optional<std::string> ReadPassword(bool confirm) {
  std::string error;
  std::optional<std::string> password = ReadLine("Password: ", error);
  if (password && confirm && IsTerminal(stdin)) {
    std::optional<std::string> again = ReadLine("Repeat password: ", error);
    const bool same = again && *again == *password;  // the user's own typing, twice
    if (again) Wipe(*again);
    if (!same) {
      Wipe(*password);
      password.reset();
      if (again) {
        ReportError("the two passwords differ");
        return std::nullopt;
      }
    }
  }
  if (!password) {
    ReportError("no password: " + error);
    return std::nullopt;
  }
  if (password->empty()) {
    ReportError("the password is empty");
    return std::nullopt;
  }
  return password;
}

ExitStatus RunHash(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the password is read from standard input)");
  }
  std::string error;
  const std::optional<std::int64_t> iterations =
      IntegerOption(options, "iterations", 1, SecureAuthEngine::kMaxPasswordIterations,
                    kDefaultIterations, error);
  if (!iterations) return UsageError(name, error);
  if (*iterations < kAdvisedMinimumIterations) {
    ReportError("warning: " + std::to_string(*iterations) +
                " iterations are few against guessing; the current advice for "
                "PBKDF2-HMAC-SHA-256 is 600000");
  }

  std::optional<std::string> password = ReadPassword(/*confirm=*/true);
  if (!password) return ExitStatus::kBadInput;
  const WipeOnExit wipe_password(*password);
  Print(SecureAuthEngine::hash_password(*password, static_cast<std::int32_t>(*iterations)) + "\n");
  return ExitStatus::kSuccess;
}

ExitStatus RunVerify(std::string_view name, const Options& options) {
  const std::string* stored_file = options.Value("stored-file");
  if (options.operands().size() != (stored_file == nullptr ? 1u : 0u)) {
    return UsageError(name, "expected the stored hash as one argument, or --stored-file F");
  }
  std::string error;
  std::string stored;
  if (stored_file != nullptr) {
    std::optional<std::string> text = ReadSecretFile(*stored_file, error);
    if (!text) {
      ReportError(error);
      return ExitStatus::kBadInput;
    }
    stored = std::move(*text);
  } else {
    stored = options.operands().front();
  }
  const WipeOnExit wipe_stored(stored);

  // Judged before any password is asked for, or any hashing done.
  const brevimo::StoredPasswordForm form = SecureAuthEngine::inspect_stored_password(stored);
  if (!form.well_formed) {
    ReportError("the stored password is malformed: " + form.problem);
    return ExitStatus::kBadInput;
  }

  std::optional<std::string> password = ReadPassword(/*confirm=*/false);
  if (!password) return ExitStatus::kBadInput;
  const WipeOnExit wipe_password(*password);
  const bool valid = SecureAuthEngine::verify_password(*password, stored);
  Print(valid ? "valid: yes\n" : "valid: no\n");
  return valid ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

const Command kHashCommand = {
    "brevimo password hash", kHashOptions, kHashHelp, {20}, kHashHelpEnd, RunHash,
};
const Command kVerifyCommand = {
    "brevimo password verify", kVerifyOptions, kVerifyHelp, {20}, kVerifyHelpEnd, RunVerify,
};
constexpr const Command* kCommands[] = {&kHashCommand, &kVerifyCommand};

}  // namespace

const Command kPasswordCommand = {"brevimo password", {},      kHelp,    {20},
                                  kHelpEnd,           nullptr, kCommands};

}  // namespace brevimo_tool
