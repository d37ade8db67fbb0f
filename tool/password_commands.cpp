// brevimo password hash|verify: the engines' PBKDF2-HMAC-SHA-256 stored
// password form, "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "command_line.h"
#include "commands.h"
#include "input.h"
#include "output.h"
#include "platform.h"
#include "wipe.h"

namespace brevimo_tool {
namespace {

using brevimo::SecureAuthEngine;

// The iterations range and default in this text are the ones RunHash passes to IntegerOption, so a
// change to either belongs in both places.
constexpr char kHelp[] = R"(usage: brevimo password hash [--iterations N]
       brevimo password verify STORED

Both read the password from standard input: one line, its line end removed.
On a terminal they ask for it without echo.

Commands:
  hash      print the stored form "$pbkdf2-sha256$N$<salt>$<hash>" of the
            password, with a fresh random 32-byte salt
  verify    check the password against STORED (a stored form made by hash,
            or the plain hex SHA-256 of the password); prints "valid: yes"
            or "valid: no"

Options:
  --iterations N   PBKDF2 iterations for hash, 1 to 2147483647 (default
                   310000)
  -h, --help       show this help

Exit status: 0 when hashed or when the password matches, 1 when it does not
match, 2 on a usage error or when no password could be read.
)";

constexpr std::int64_t kDefaultIterations = 310000;

// ReadPassword reads the password line; on a terminal, hashing asks twice,
// since a typing error would otherwise be stored unseen.
std::optional<std::string> ReadPassword(bool confirm) {
  std::string error;
  std::optional<std::string> password = ReadLine("Password: ", error);
  // Only terminal input is asked twice; a piped password is read once, since there is no typing to
  // get wrong.
  if (password && confirm && IsTerminal(stdin)) {
    std::optional<std::string> again = ReadLine("Repeat password: ", error);
    const bool same = again && *again == *password;  // the user's own typing, twice
    // The second copy is wiped whether or not it matched, before any return below.
    if (again) Wipe(*again);
    if (!same) {
      Wipe(*password);
      password.reset();
      // When the repeat prompt read nothing, the call falls through with password reset, so the
      // report below gives that read's own error instead of "differ".
      if (again) {
        ReportError("the two passwords differ");
        return std::nullopt;
      }
    }
  }
  // Reached with no password both when the first read failed and when the repeat read failed;
  // error holds the reason from the failing read.
  if (!password) ReportError("no password: " + error);
  return password;
}

ExitStatus RunHash(const Arguments& args) {
  std::string error;
  // The true marks --iterations as an option that takes a value.
  const std::optional<Options> options = ParseOptions(args, {{"iterations", true}}, error);
  if (!options) return UsageError("brevimo password hash", error);
  if (!options->operands().empty()) {
    return UsageError("brevimo password hash", "unexpected argument '" +
                                                   options->operands().front() +
                                                   "' (the password is read from standard input)");
  }
  const std::optional<std::int64_t> iterations =
      IntegerOption(*options, "iterations", 1, std::numeric_limits<std::int32_t>::max(),
                    kDefaultIterations, error);
  if (!iterations) return UsageError("brevimo password hash", error);

  // Hashing asks for confirmation; verify does not, since a mistyped password there only prints
  // "valid: no".
  std::optional<std::string> password = ReadPassword(/*confirm=*/true);
  if (!password) return ExitStatus::kBadInput;
  const WipeOnExit wipe_password(*password);
  Print(SecureAuthEngine::hash_password(*password, static_cast<std::int32_t>(*iterations)) + "\n");
  return ExitStatus::kSuccess;
}

ExitStatus RunVerify(const Arguments& args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, {}, error);
  if (!options) return UsageError("brevimo password verify", error);
  // The stored text is the only operand; the password itself never comes from the command line.
  if (options->operands().size() != 1) {
    return UsageError("brevimo password verify", "expected one argument, the stored hash");
  }
  std::optional<std::string> password = ReadPassword(/*confirm=*/false);
  if (!password) return ExitStatus::kBadInput;
  const WipeOnExit wipe_password(*password);
  const bool valid = SecureAuthEngine::verify_password(*password, options->operands().front());
  Print(valid ? "valid: yes\n" : "valid: no\n");
  // A mismatch is exit status 1, kept apart from 2 for usage or input errors.
  return valid ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

}  // namespace

ExitStatus RunPassword(const Arguments& args) {
  static const std::vector<Command> kCommands = {{"hash", RunHash}, {"verify", RunVerify}};
  // Help is checked before dispatch, so "password --help" prints to standard output and succeeds.
  if (WantsHelp(args)) {
    Print(kHelp);
    return ExitStatus::kSuccess;
  }
  return Dispatch("brevimo password", kHelp, kCommands, args);
}

}  // namespace brevimo_tool
