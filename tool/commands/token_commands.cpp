// brevimo token new|verify: session tokens signed as the engines sign them,
// under a key file or the signing-key setting (BREVIMO_SESSION_SIGNING_KEY),
// the built-in key only when asked for, and checked with the reason for a
// "no".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/output.h"
#include "tool/commands/commands.h"
#include "tool/common/clock.h"
#include "tool/common/shown_text.h"
#include "tool/common/wipe.h"
#include "tool/input/key_file.h"
#include "tool/input/prompted_line.h"
#include "tool/otp/time_text.h"

namespace brevimo_tool {
namespace {

using brevimo::SecureAuthEngine;
using brevimo::SessionTokenVerdict;

// Help text for 'brevimo token' on its own. kTokenCommand, at the end of the file, pairs it with
// the new and verify subcommands. It has no option list of its own.
constexpr char kHelp[] =
    R"help(usage: brevimo token new --user U --role R --company C [--ttl SECONDS]
                         [--key-file K | --built-in-key]
       brevimo token verify [--key-file K | --built-in-key]

Session tokens, "user:role:company:issued:expires.signature", signed with
HMAC-SHA-256 as the engines sign them.

Commands:
  new       print a new token, issued now
  verify    check a token from standard input and show what it carries

The key is the file K's bytes exactly as stored, a line end at the end
included (as for every --key-file of brevimo), else the setting
BREVIMO_SESSION_SIGNING_KEY. Without either both commands refuse to run
(status 2), unless --built-in-key asks for the built-in default key, which
anyone who has the program can read (with a warning): for tokens of a
veltaro_desktop that runs without the setting. A key file under 16 bytes is
refused, one under 32 bytes taken with a warning. A key file without a line
end is the same key to 'brevimo hmac-sha256', to
BREVIMO_SESSION_SIGNING_KEY="$(cat K)" and to openssl:
  head -c 32 /dev/urandom | base64 | tr -d '\n' > K

'brevimo token <command> --help' describes each one.
)help";

// Ends at "Options:". kNewCommand places kNewOptions between it and kNewHelpEnd, so the numbers in
// the option help must match the constants below.
constexpr char kNewHelp[] =
    R"(usage: brevimo token new --user U --role R --company C [--ttl SECONDS]
                         [--key-file K | --built-in-key]

Prints a session token for the user U in the role R at the company C,
issued now and valid for SECONDS, signed with HMAC-SHA-256 as the engines
sign them.

Options:
)";

constexpr char kNewHelpEnd[] = R"(
Without --key-file and without the setting BREVIMO_SESSION_SIGNING_KEY no
token is made (status 2), unless --built-in-key asks for the built-in
default key.

Exit status: 0 on success, 2 on a usage error, no key, or a key file that
cannot be read.
)";

constexpr char kVerifyHelp[] = R"help(usage: brevimo token verify [--key-file K | --built-in-key]

Reads a session token ("user:role:company:issued:expires.signature") from
one line of standard input (on a terminal it asks without echo) and checks
it under the key. When its shape and signature are right it prints the
user, role, company, issue and expiry times (a control character or a
byte that is not UTF-8 shown as \xHH, a backslash as \\). Then it prints
"valid: yes", or "valid: no (<reason>)" with one of these reasons:

  malformed             not a token: no '.', a signature that is not 64
                        lower-case hexadecimal characters, or not five
                        fields with whole-second times
  bad signature         not signed with this key, or changed since
  expired at <time>     the expiry time has passed (a token is valid through
                        the second of its expiry)
  issued in the future  its issue time has not come yet

Options:
)help";

constexpr char kVerifyHelpEnd[] = R"help(
Without --key-file and without the setting BREVIMO_SESSION_SIGNING_KEY no
token is checked (status 2), unless --built-in-key asks for the built-in
default key. A token that fails under a key file ending in a line end, but
was signed with the key without it (as earlier versions of brevimo read key
files), gets a note that says so: sign it anew.

Exit status: 0 when the token is valid, 1 when it is not, 2 on a usage
error, or when no token or key could be read.
)help";

// Shared by both option lists. CheckKeyChoice and ReadSigningKey only test whether it is present;
// they never read a value from it.
constexpr OptionRule kBuiltInKeyOption{"built-in-key", false, '\0', "",
                                       "use the built-in default key, which anyone who has the\n"
                                       "program can read, when there is no key file and no\n"
                                       "BREVIMO_SESSION_SIGNING_KEY (otherwise refused)"};

// RunNew dereferences the values of user, role and company with no null check. It relies on the
// trailing true of each of these three rules.
constexpr OptionRule kUserOption{"user", true, '\0', "U", "the user id", true};
constexpr OptionRule kRoleOption{"role", true, '\0', "R", "the role, e.g. DIREKTUR", true};
constexpr OptionRule kCompanyOption{"company",
                                    true,
                                    '\0',
                                    "C",
                                    "the company id; none of the three may be empty or hold\n"
                                    "':' or '.', the token's separators, or control characters",
                                    true};
// The range and default in this help repeat kMaxLifetime and kDefaultLifetime. RunNew enforces
// them through IntegerOption, so a change to the constants must be made here too.
constexpr OptionRule kTtlOption{"ttl", true, '\0', "SECONDS",
                                "the lifetime, 1 to 31536000 (a year); default 28800,\n"
                                "eight hours, as the client's sessions"};
// Verify reuses this rule with its own wording through WithHelp. The name "key-file" is the same
// in both lists.
constexpr OptionRule kKeyFileOption{"key-file", true, '\0', "K",
                                    "sign with the key in the file K (its bytes exactly, a\n"
                                    "line end at the end included; 16 bytes at least, 32\n"
                                    "advised) instead of BREVIMO_SESSION_SIGNING_KEY"};

constexpr OptionRule kNewOptions[] = {
    kUserOption, kRoleOption, kCompanyOption, kTtlOption, kKeyFileOption, kBuiltInKeyOption,
};

// Verify has no user, role, company or ttl options. Its token comes from standard input, and the
// issue and expiry times come from the token itself.
constexpr OptionRule kVerifyOptions[] = {
    WithHelp(kKeyFileOption,
             "check with the key in the file K (its bytes exactly, a\n"
             "line end at the end included; 16 bytes at least)\n"
             "instead of BREVIMO_SESSION_SIGNING_KEY"),
    kBuiltInKeyOption,
};

constexpr std::int64_t kDefaultLifetime = 28800;  // eight hours, a client session
constexpr std::int64_t kMaxLifetime = 31536000;   // 365 days
// An HMAC key should be as long as the hash, 32 bytes (RFC 2104, section
// 3); under 16 bytes a key is too weak to sign with.
constexpr std::size_t kMinKeyBytes = 16;
// A key file of 16 to 31 bytes is accepted with a warning. For example, 24 bytes signs but warns.
// The error texts in ReadSigningKey spell out 16 and 32 as literals, so they must follow these
// constants.
constexpr std::size_t kAdvisedKeyBytes = 32;

// SigningKey is the key of one run: the key file's content, or nothing for
// the setting, and the warning to give of it, if any. It wipes the key when
// it ends.
struct SigningKey {
  SigningKey() = default;
  // Copying is deleted so that the key bytes live in one object and are wiped once. A copy would
  // carry the key past the wipe.
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  // Only a key read from a file is held here. For the setting or the built-in key, key stays empty
  // and there is nothing to wipe.
  ~SigningKey() {
    if (key) Wipe(*key);
  }
  // nullopt means the engine's own key, either the setting or the built-in one. The callers then
  // use the overloads of create_session_token and check_session_token that take no key.
  std::optional<std::string> key;
  // Empty means no warning. Both commands report it through ReportError before they sign or check.
  std::string warning;
};

// CheckKeyChoice refuses options that choose two keys: --key-file and
// --built-in-key, or --built-in-key while the setting holds a key.
bool CheckKeyChoice(const Options& options, std::string& error) {
  // Without --built-in-key every choice passes this test. A missing key is caught later, by
  // ReadSigningKey.
  if (!options.Has(kBuiltInKeyOption)) return true;
  if (options.Has(kKeyFileOption)) {
    error = "--key-file and --built-in-key name two keys; give one";
    return false;
  }
  // When the engine's key is not the default, the setting supplies it. --built-in-key would then
  // be silently overruled, so it is refused instead.
  if (!SecureAuthEngine::session_signing_key_is_default()) {
    error =
        "--built-in-key: BREVIMO_SESSION_SIGNING_KEY is set, and it is the key; unset it to use "
        "the built-in one";
    return false;
  }
  return true;
}

// ReadSigningKey reads --key-file when given. Without it the key is the
// setting, or, only with --built-in-key, the built-in key, with a warning;
// |action| is "signing" or "checking". Fails, with |error| set, when there
// is no key or the key file cannot be read or is too short.
bool ReadSigningKey(const Options& options, const char* action, SigningKey& signing_key,
                    std::string& error) {
  // A key file overrides the setting entirely. Its length counts every byte, a line end included.
  // For example, 15 characters plus "\n" is 16 bytes and is accepted.
  if (const std::string* file = options.Value(kKeyFileOption)) {
    signing_key.key = ReadKeyFile(*file, error);
    // ReadKeyFile has already set |error|.
    if (!signing_key.key) return false;
    const std::size_t length = signing_key.key->size();
    // On this failure the short key is still held in signing_key.key. The destructor of SigningKey
    // wipes it when the caller returns.
    if (length < kMinKeyBytes) {
      error = *file + ": the key has " + std::to_string(length) +
              " bytes, too few to sign with (at least 16; 32 advised)";
      return false;
    }
    if (length < kAdvisedKeyBytes) {
      signing_key.warning = "warning: " + *file + ": the key has " + std::to_string(length) +
                            " bytes; 32 or more are advised";
    }
    return true;
  }
  // The setting is the key. signing_key.key stays nullopt, and no warning is given.
  if (!SecureAuthEngine::session_signing_key_is_default()) return true;  // the setting
  if (!options.Has(kBuiltInKeyOption)) {
    error = std::string("no key for ") + action +
            ": give --key-file K or set BREVIMO_SESSION_SIGNING_KEY (a key file without a "
            "line end: head -c 32 /dev/urandom | base64 | tr -d '\\n' > K); "
            "--built-in-key uses the built-in default key, which anyone who has the program "
            "can read";
    return false;
  }
  // The built-in key also leaves signing_key.key empty: the engine's default key is used. The only
  // difference from the setting is this warning.
  signing_key.warning = std::string("warning: ") + action +
                        " with the built-in default key, which anyone who has the program can "
                        "read; set BREVIMO_SESSION_SIGNING_KEY or use --key-file";
  return true;
}

// TimeLine returns "<label>: <seconds> (<UTC text>)\n".
std::string TimeLine(const char* label, std::int64_t seconds) {
  // When FormatUtc returns "", the parentheses are left out. The line is then just "issued:
  // <seconds>\n".
  const std::string utc = FormatUtc(seconds);
  return std::string(label) + ": " + std::to_string(seconds) +
         (utc.empty() ? "" : " (" + utc + ")") + "\n";
}

// ValidField tells whether |text| can be a field of a token that verifies:
// not empty, no separator, nothing that would break the line it is read as.
bool ValidField(const std::string& text) {
  // A field holding ':' or '.' would move the token's separators. For example, the user "a:b"
  // makes six colon fields, and verify calls the token malformed.
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only C0 controls and DEL are refused. Bytes from 0x80 up pass, so UTF-8 text (and any other
    // high byte) can be signed. Verify shows such bytes escaped when they are not UTF-8.
    if (c == ':' || c == '.' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// All usage checks run before ReadSigningKey, so a usage error exits without the key file ever
// being opened. Then the key's warning is reported, and the token is made with the clock read
// once.
ExitStatus RunNew(std::string_view name, const Options& options) {
  if (!options.operands().empty()) return RefuseOperands(name, options);
  std::vector<std::string> fields;
  // The order user, role, company becomes fields[0], fields[1] and fields[2]. create_session_token
  // takes them in that order.
  for (const OptionRule* field : {&kUserOption, &kRoleOption, &kCompanyOption}) {
    const std::string* value = options.Value(*field);  // required
    if (!ValidField(*value)) {
      return UsageError(name, "--" + std::string(field->name) +
                                  ": may not be empty or hold ':', '.' or control characters");
    }
    fields.push_back(*value);
  }
  std::string error;
  const std::optional<std::int64_t> lifetime =
      IntegerOption(options, kTtlOption, 1, kMaxLifetime, kDefaultLifetime, error);
  if (!lifetime) return UsageError(name, error);

  SigningKey signing_key;
  if (!CheckKeyChoice(options, error)) return UsageError(name, error);
  // Key problems (a missing key, an unreadable file or a short key) go through InputError, not
  // UsageError. The help gives status 2 for both kinds.
  if (!ReadSigningKey(options, "signing", signing_key, error)) return InputError(error);
  if (!signing_key.warning.empty()) ReportError(signing_key.warning);
  const std::int64_t now = NowSeconds();
  // A key from a file is passed to the engine explicitly. Otherwise the engine signs with its own
  // key, either the setting or the built-in one.
  const std::string token =
      signing_key.key
          ? SecureAuthEngine::create_session_token(fields[0], fields[1], fields[2], *lifetime, now,
                                                   *signing_key.key)
          : SecureAuthEngine::create_session_token(fields[0], fields[1], fields[2], *lifetime, now);
  Print(token + "\n");
  return ExitStatus::kSuccess;
}

// WhyNotValid is the words after "valid: no" for a token that is not valid.
std::string WhyNotValid(const brevimo::SessionTokenCheck& check) {
  switch (check.verdict) {
    // RunVerify prints "valid: yes" without calling this for a valid token. The empty text is
    // never shown.
    case SessionTokenVerdict::kValid:
      return "";
    case SessionTokenVerdict::kMalformed:
      return "malformed";
    case SessionTokenVerdict::kBadSignature:
      return "bad signature";
    case SessionTokenVerdict::kExpired: {
      const std::string utc = FormatUtc(check.payload.expires_at);
      // Falls back to the raw seconds when FormatUtc returns "".
      return "expired at " + (utc.empty() ? std::to_string(check.payload.expires_at) : utc);
    }
    case SessionTokenVerdict::kIssuedInFuture:
      return "issued in the future";
  }
  // Reached only by a verdict value outside the listed cases. Such a value is reported as
  // malformed.
  return "malformed";
}

// The key is settled before the token is read, so a key problem exits with status 2 before any
// prompt. After the report, a bad signature under a key file with a line end is checked once more
// under the key without it.
ExitStatus RunVerify(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the token is read from standard input)");
  }
  std::string error;
  SigningKey signing_key;
  if (!CheckKeyChoice(options, error)) return UsageError(name, error);
  if (!ReadSigningKey(options, "checking", signing_key, error)) return InputError(error);
  if (!signing_key.warning.empty()) ReportError(signing_key.warning);
  // The prompt "Token: " is passed to ReadLine. When no line comes back, |error| says why.
  std::optional<std::string> token = ReadLine("Token: ", error);
  if (!token) {
    ReportError("no token: " + error);
    return ExitStatus::kBadInput;
  }
  // From here on, every return wipes the token's text.
  const WipeOnExit wipe_token(*token);

  // One reading of the clock serves both the check and the retry below. Both therefore judge
  // expiry at the same second.
  const std::int64_t now = NowSeconds();
  const brevimo::SessionTokenCheck check =
      signing_key.key ? SecureAuthEngine::check_session_token(*token, *signing_key.key, now)
                      : SecureAuthEngine::check_session_token(*token, now);
  std::string text;
  // Only a token whose shape and signature are right has fields worth
  // showing.
  if (check.verdict == SessionTokenVerdict::kValid ||
      check.verdict == SessionTokenVerdict::kExpired ||
      check.verdict == SessionTokenVerdict::kIssuedInFuture) {
    // A signed token may still carry what a terminal obeys: shown escaped.
    const brevimo::SessionPayload& payload = check.payload;
    // Only the three text fields can hold such bytes. The two times are integers.
    if (NeedsEscaping(payload.user_id) || NeedsEscaping(payload.role) ||
        NeedsEscaping(payload.company_id)) {
      ReportError(
          "warning: the token's fields hold control characters or bytes that are not UTF-8, "
          "shown as \\xHH");
    }
    text += "user: " + ShownText(payload.user_id) + "\n";
    text += "role: " + ShownText(payload.role) + "\n";
    text += "company: " + ShownText(payload.company_id) + "\n";
    text += TimeLine("issued", check.payload.issued_at);
    text += TimeLine("expires", check.payload.expires_at);
  }
  const bool valid = check.verdict == SessionTokenVerdict::kValid;
  // Expired and future tokens print their fields first and then the reason. Malformed and
  // bad-signature tokens print only this line.
  text += valid ? "valid: yes\n" : "valid: no (" + WhyNotValid(check) + ")\n";
  Print(text);
  // This runs after the result is printed. Only a key from a file can end in a line end, since the
  // setting and the built-in key leave key empty.
  if (check.verdict == SessionTokenVerdict::kBadSignature && signing_key.key &&
      EndsWithLineEnd(*signing_key.key)) {
    std::string older = *signing_key.key;
    const WipeOnExit wipe_older(older);
    // Drops the final byte, then a '\r' before it if there is one. A key ending "\r\n" is thus
    // tried without both bytes, and one ending "\n" without that byte alone.
    older.pop_back();
    if (!older.empty() && older.back() == '\r') older.pop_back();
    // Any verdict other than bad signature means the shorter key matches the signature, even when
    // the token has expired. The exit status stays that of the first check.
    if (SecureAuthEngine::check_session_token(*token, older, now).verdict !=
        SessionTokenVerdict::kBadSignature) {
      ReportError(
          "note: the token was signed with the key file's text without its line end, as "
          "earlier versions of brevimo read key files; the key is the file's bytes "
          "exactly now: sign the token anew");
    }
  }
  return valid ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

const Command kNewCommand = {
    "brevimo token new", kNewOptions, kNewHelp, {20}, kNewHelpEnd, RunNew, {}, false, true,
};
const Command kVerifyCommand = {
    "brevimo token verify",
    kVerifyOptions,
    kVerifyHelp,
    {20},
    kVerifyHelpEnd,
    RunVerify,
    {},
    false,
    true,
};
// The subcommands of 'brevimo token', in the order new, verify.
constexpr const Command* kCommands[] = {&kNewCommand, &kVerifyCommand};

}  // namespace

// This command has no options and no runner of its own (nullptr). It only lists kCommands.
const Command kTokenCommand = {"brevimo token", {}, kHelp, {}, "", nullptr, kCommands};

}  // namespace brevimo_tool
