// brevimo otp code|verify: standard one-time codes (RFC 6238 TOTP and
// RFC 4226 HOTP), and the engine's own six-digit scheme; the group's
// dispatch. Enrolment ('new', 'show', 'import') is in
// otp_enrolment_commands.cpp.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"
#include "brevimo/secure_auth_engine.h"
#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/output.h"
#include "tool/commands/commands.h"
#include "tool/common/clock.h"
#include "tool/common/wipe.h"
#include "tool/input/whole_file.h"
#include "tool/otp/enrolment_record.h"
#include "tool/otp/otp_options.h"
#include "tool/otp/time_text.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;
using brevimo::SecureAuthEngine;

// Help text for the group itself ("brevimo otp"). Each subcommand has its own help below, and the
// help of 'new', 'show' and 'import' lives with their code in the enrolment file.
constexpr char kOtpHelp[] = R"(usage: brevimo otp new --issuer I --account A [options]
       brevimo otp show --secret-file F [options]
       brevimo otp import (--secret-file F | --secret-dir DIR) [--force]
       brevimo otp code --secret-file F [options]
       brevimo otp verify CODE --secret-file F [options]

Standard one-time codes (RFC 6238 TOTP and RFC 4226 HOTP, as authenticator
apps make them), and the engine's own scheme. A secret file is an
enrolment record, the otpauth:// key URI on one line as 'new' and 'import'
write it, from which 'code', 'verify' and 'show' take every setting; or a
bare secret in Base32 (or hexadecimal), the settings then given as options.

Commands:
  new       make a random secret, keep its enrolment record in a file, and
            print its otpauth:// URI and a QR code to scan
  show      print the otpauth:// URI and QR code of a secret already in a
            file, to enrol a new phone with it
  import    keep the enrolment of an otpauth:// URI (from a QR code), or of
            every account of an authenticator's export, in record files
  code      print the code of now, of a given time, or of an HOTP counter
  verify    check a code against the steps around now, or the counters
            from a given one, and say which one matched

'brevimo otp <command> --help' describes each one.
)";

// Text of 'code --help' up to its "Options:" heading. kCodeOptions supplies the option
// descriptions and kCodeHelpEnd the closing part; all three go into kCodeCommand.
constexpr char kCodeHelp[] =
    R"(usage: brevimo otp code --secret-file F [--hex] [--hotp] [--counter N]
                        [--count K] [--digits D]
                        [--algorithm sha1|sha256|sha512] [--period P]
                        [--start T0] [--time T | --now T]
       brevimo otp code --scheme engine --secret-file F [--period P] [--time T]

Prints the one-time code of the current time step (TOTP), of the step
holding the time T, or of the HOTP counter N. An enrolment record in F
gives every setting: an option may repeat what the record says but not
contradict it, except --counter, the HOTP counter to give the code of (by
default the record's). A bare secret takes the options, with their
defaults.

Options:
)";

constexpr char kCodeHelpEnd[] = R"(
Times (T0, T) are Unix seconds ("1700000000"), the same after '@'
("@1700000000"), a UTC date and time ("2026-01-01T00:00:00Z",
"2026-01-01T00:00:00", "2026-01-01 00:00:00" or "2026-01-01 00:00:00 UTC"),
a date alone ("2026-01-01", its midnight UTC), or "now".

Exit status: 0 on success, 2 on a usage error, a secret that cannot be
read, an option that contradicts the record, or a time before T0.
)";

// A raw-string delimiter of "help" is used because the text itself holds ")" followed by a quote
// ("872 486").
constexpr char kVerifyHelp[] =
    R"help(usage: brevimo otp verify CODE --secret-file F [--window W] [--hex]
                          [--hotp] [--counter N] [--digits D]
                          [--algorithm sha1|sha256|sha512] [--period P]
                          [--start T0] [--time T | --now T]
       brevimo otp verify CODE --scheme engine --secret-file F [--window W]
                          [--period P]

Checks CODE (spaces in it are ignored: "872 486"), comparing in constant
time. Time-based codes are checked against the step of now (or of T) and W
steps on either side; on a match it prints "valid: yes" and "offset: K",
the matching step's distance from now in steps (negative: earlier), which
shows the drift of the device's clock. HOTP codes are checked against the
counters N to N+W; on a match it prints "valid: yes" and "counter: C": store
C+1 as the next counter. Otherwise it prints "valid: no", and for a code
of the wrong length or not of digits, why: "valid: no (5 digits, not 6)".
The settings come from an enrolment record in F as for 'brevimo otp code'.

Options:
)help";

constexpr char kVerifyHelpEnd[] = R"(
Exit status: 0 when the code is valid, 1 when it is not, 2 on a usage error,
a secret that cannot be read, or an option that contradicts the record.
)";

// Shared by 'code' and 'verify'. kVerifyOptions repeats it with kAsForCode as its help. It only
// changes how ReadSecretFileOf decodes a bare secret, and CheckCombination refuses it with
// --scheme engine.
constexpr OptionRule kHexOption{"hex", false, '\0', "",
                                "the secret file holds hexadecimal instead (as oathtool\n"
                                "takes it), two digits per byte, spaces allowed"};
// Parsed by ReadCodeSettings into 1..kMaxCount. Only RunCode uses it, and CheckCombination refuses
// it with --scheme engine.
constexpr OptionRule kCountOption{"count", true, '\0', "K",
                                  "K codes, one per line, for K consecutive steps or\n"
                                  "counters from the current one, 1 to 1000 (default 1)"};
constexpr OptionRule kStartOption{"start", true, '\0', "T0",
                                  "the time of step 0 (default 0, 1970-01-01 00:00:00 UTC)"};
constexpr OptionRule kTimeOption{"time", true, '\0', "T",
                                 "the time to give the code of (default: now)"};
// ReadTimes reads only the one of --time and --now that options.LastOf picks, so giving both is
// not an error.
constexpr OptionRule kNowOption{"now", true, '\0', "T", "the same as --time T (oathtool's name)"};
// Under the engine scheme the key is the file's raw text, not decoded Base32. For that reason
// ReadEngineKey refuses a record, and CheckCombination refuses --hex and the HOTP options.
constexpr OptionRule kSchemeOption{"scheme", true, '\0', "S",
                                   "standard (default), or engine: the engine's own scheme,\n"
                                   "whose HMAC-SHA-256 key is the secret file's text byte for\n"
                                   "byte (not decoded) and whose codes have 6 digits; the\n"
                                   "period is then at most 2147483647"};
// RunVerify bounds this to 0..kMaxWindow, which lets it narrow the value to int32 for the otp and
// engine calls without loss.
constexpr OptionRule kWindowOption{"window", true, '\0', "W",
                                   "steps on either side, or counters after N, 0 to 1000\n"
                                   "(default 1); each costs one HMAC"};

// --secret-file is the only required option, which ReadCodeSettings relies on when it dereferences
// its value. The counter's stated range is the full uint64 range, the same as kLastCounter.
constexpr OptionRule kCodeOptions[] = {
    Required(WithHelp(kSecretFileOption,
                      "the enrolment record, or a bare secret: Base32 text\n"
                      "(upper or lower case, spaces and '=' padding allowed),\n"
                      "a trailing line end ignored")),
    kHexOption,
    kHotpOption,
    WithHelp(kCounterOption,
             "the HOTP counter, 0 to 18446744073709551615 (a record's\n"
             "by default)"),
    kCountOption,
    kDigitsOption,
    kAlgorithmOption,
    WithHelp(kPeriodOption, "seconds per time step, 1 or more (default 30)"),
    kStartOption,
    kTimeOption,
    kNowOption,
    kSchemeOption,
};

// Shared help for the options that 'verify' takes unchanged from 'code'.
constexpr char kAsForCode[] = "as for 'brevimo otp code'";

// The options of `code` but --count, described there, and the window.
constexpr OptionRule kVerifyOptions[] = {
    kWindowOption,
    Required(WithHelp(kSecretFileOption, kAsForCode)),
    WithHelp(kHexOption, kAsForCode),
    WithHelp(kHotpOption, kAsForCode),
    WithHelp(kCounterOption, kAsForCode),
    WithHelp(kDigitsOption, kAsForCode),
    WithHelp(kAlgorithmOption, kAsForCode),
    WithHelp(kPeriodOption, kAsForCode),
    WithHelp(kStartOption, kAsForCode),
    WithHelp(kTimeOption, kAsForCode),
    WithHelp(kNowOption, kAsForCode),
    {kSchemeOption.name, true, '\0', "engine",
     "the engine's own scheme, as for 'brevimo otp code'; it\n"
     "checks around now and prints \"valid: yes\" alone"},
};

// Used when --window is absent: one step on either side, or counters N and N+1.
constexpr std::int64_t kDefaultWindow = 1;
constexpr std::int64_t kMaxWindow = 1000;  // RFC 6238 advises one step; 1000 HMACs stay instant
constexpr std::int64_t kMaxCount = 1000;
// The engine takes its period as int32. ReadCodeSettings therefore bounds the period by this value
// under --scheme engine, and by kInt64Max otherwise.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The last HOTP counter. RunCode refuses a --count that would run past it.
constexpr std::uint64_t kLastCounter = std::numeric_limits<std::uint64_t>::max();
// Serves two purposes: it is the only --digits the engine scheme allows, and it is the expected
// length WhyNoCode compares against under the engine scheme.
constexpr int kEngineDigits = 6;
// Appended to every error about an unreadable --start, --time or --now value.
constexpr char kTimeForms[] =
    "expected Unix seconds, @seconds, a UTC time YYYY-MM-DDTHH:MM:SSZ or \"YYYY-MM-DD "
    "HH:MM:SS [UTC]\", a date YYYY-MM-DD, or now";

// CodeSettings are the parsed options of `code` and `verify`.
struct CodeSettings {
  // false means the standard RFC 6238/4226 codes; true means --scheme engine.
  bool engine_scheme = false;
  bool hex = false;
  // The code's shape as the options gave it. Its optional fields stay empty when not given, so a
  // record can fill them, and CheckCombination can tell an explicit value from a default.
  GivenCode given;
  // Always in 1..kMaxCount once ReadCodeSettings returns.
  std::uint64_t count = 1;
  std::int64_t start = 0;
  // Only --time or --now sets this. Callers take NowSeconds() when it is empty.
  std::optional<std::int64_t> time;  // absent: now
  // This is also set by --start, so CheckCombination and ReadCode refuse --start together with
  // HOTP, not only --time.
  bool time_given = false;           // --start, --time or --now
  // Always set, because --secret-file is a required option.
  std::string secret_file;
};

// ReadScheme reads --scheme into |settings|.
bool ReadScheme(const Options& options, CodeSettings& settings, std::string& error) {
  const std::string* scheme = options.Value(kSchemeOption);
  // Without --scheme, engine_scheme keeps its default of false, which means the standard scheme.
  if (scheme == nullptr) return true;
  if (*scheme != "standard" && *scheme != "engine") {
    error = "--scheme: expected standard or engine, got '" + *scheme + "'";
    return false;
  }
  settings.engine_scheme = *scheme == "engine";
  return true;
}

// ReadTimes reads --start and --time (or --now, its other name) into
// |settings|.
bool ReadTimes(const Options& options, CodeSettings& settings, std::string& error) {
  // Read once, so that "now" in --start and in --time names the same second.
  const std::int64_t now = NowSeconds();
  // Is nullptr when neither --time nor --now was given; the loop then skips that entry.
  const OptionRule* time_option = options.LastOf({&kTimeOption, &kNowOption});
  for (const OptionRule* option : {&kStartOption, time_option}) {
    const std::string* text = option == nullptr ? nullptr : options.Value(*option);
    if (text == nullptr) continue;
    const std::optional<std::int64_t> value = ParseTimeText(*text, now);
    if (!value) {
      error = "--" + std::string(option->name) + ": " + kTimeForms + ", got '" + *text + "'";
      return false;
    }
    // The loop handles both options alike, and the pointer decides which field receives the parsed
    // value.
    if (option == &kStartOption) {
      settings.start = *value;
    } else {
      settings.time = *value;
    }
    // Set for --start as well as --time, so that every time-related option is refused with HOTP.
    settings.time_given = true;
  }
  return true;
}

// CheckCombination refuses the options that do not go together: times
// with HOTP, and with the engine's scheme anything but its own settings.
bool CheckCombination(const Options& options, const CodeSettings& settings, std::string& error) {
  // This only catches an explicit --hotp. A record that is HOTP by itself is refused later, in
  // ReadCode, once the enrolment is settled.
  if (settings.given.hotp && (settings.given.period || settings.time_given)) {
    error = "--hotp codes count events, not time: --period, --start and --time do not go with it";
    return false;
  }
  if (!settings.engine_scheme) return true;
  // The engine's scheme is fixed at six digits and HMAC-SHA-256, with its
  // own key and no start time.
  if (settings.given.digits.value_or(kEngineDigits) != kEngineDigits ||
      settings.given.algorithm.value_or(otp::OtpAlgorithm::kSha256) != otp::OtpAlgorithm::kSha256) {
    error = "--scheme engine always makes 6 digits with HMAC-SHA-256";
    return false;
  }
  // The engine key is raw text and the engine code is time-based, so these options have nothing to
  // act on. Having any of them on the command line fails, whatever its value.
  for (const OptionRule* option :
       {&kHexOption, &kHotpOption, &kCounterOption, &kStartOption, &kCountOption}) {
    if (options.Has(*option)) {
      error = "--" + std::string(option->name) + " does not go with --scheme engine";
      return false;
    }
  }
  return true;
}

// ReadCodeSettings reads and checks the options of `code` and `verify`:
// the scheme first, which bounds the period, then the code's shape, the
// count and the times, then how they combine.
std::optional<CodeSettings> ReadCodeSettings(const Options& options, std::string& error) {
  CodeSettings settings;
  if (!ReadScheme(options, settings, error)) return std::nullopt;
  // The period bound depends on the scheme, so ReadScheme must run first. EngineCode and RunVerify
  // both narrow the engine period to int32.
  const std::optional<GivenCode> given =
      ReadGivenCode(options, settings.engine_scheme ? kInt32Max : kInt64Max, error);
  if (!given) return std::nullopt;
  settings.given = *given;
  settings.hex = options.Has(kHexOption);
  const std::optional<std::int64_t> count =
      IntegerOption(options, kCountOption, 1, kMaxCount, 1, error);
  if (!count) return std::nullopt;
  // The cast is exact: IntegerOption has already bounded the count to 1..kMaxCount.
  settings.count = static_cast<std::uint64_t>(*count);
  // ReadTimes must fill time_given before CheckCombination, which reads it.
  if (!ReadTimes(options, settings, error) || !CheckCombination(options, settings, error)) {
    return std::nullopt;
  }
  // The dereference holds because the option is marked Required in both option tables.
  settings.secret_file = *options.Value(kSecretFileOption);  // required
  return settings;
}

// Code is what makes the codes of one run: the key, and the enrolment
// settled from the secret file and the options.
struct Code {
  // Move-only. A copy would leave a second copy of the secret that the destructor never wipes.
  Code() = default;
  Code(Code&&) = default;
  Code& operator=(Code&&) = default;
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  // Wipes the settled secret on every path out, including the early returns in RunCode and
  // RunVerify.
  ~Code() { Wipe(enrolment.secret); }

  // The decoded secret (file.key is the HMAC key) together with what reading the file found.
  SecretFile file;
  // The merged settings (type, counter, digits, algorithm, period) and the secret text, which the
  // destructor wipes.
  otp::KeyUri enrolment;
  bool hotp() const { return enrolment.type == otp::OtpType::kHotp; }
};

// ReadCode reads the secret file and settles the enrolment. Fails, with
// |error| set, on an unreadable file, a secret that does not decode, or
// options that contradict a record or do not go with it.
std::optional<Code> ReadCode(const CodeSettings& settings, std::string& error) {
  std::optional<SecretFile> file = ReadSecretFileOf(settings.secret_file, settings.hex, error);
  if (!file) return std::nullopt;
  // Settle merges a record's settings with the given options, or fills a bare secret's settings
  // from the options.
  std::optional<otp::KeyUri> enrolment = Settle(*file, settings.secret_file, settings.given, error);
  if (!enrolment) return std::nullopt;
  // Built in place and filled by moves, because Code cannot be copied. This keeps one owner for
  // the key and the secret.
  std::optional<Code> code(std::in_place);
  code->file = std::move(*file);
  code->enrolment = std::move(*enrolment);
  // This can only be checked after Settle: a record can make the enrolment HOTP even when --hotp
  // is not given.
  if (code->hotp() && settings.time_given) {
    error = settings.secret_file +
            ": the record is HOTP, whose codes count events, not time: --start and --time "
            "do not go with it";
    return std::nullopt;
  }
  return code;
}

// ReadEngineKey reads the engine scheme's key: the secret file's text byte
// for byte. A record is refused: its text is no key of that scheme.
std::optional<std::string> ReadEngineKey(const std::string& file, std::string& error) {
  std::optional<std::string> text = ReadSecretFile(file, error);
  if (!text) return std::nullopt;
  // The text may be a secret, so it is wiped before the error return drops it.
  if (IsRecordText(*text)) {
    Wipe(*text);
    error = file +
            ": an enrolment record of standard codes; --scheme engine takes a file "
            "whose text is its key";
    return std::nullopt;
  }
  return text;
}

// EngineCode is the engine scheme's code at |time|. The engine reads a time
// of 0 as "now"; any other time in the epoch's step has the same code.
std::optional<std::string> EngineCode(const std::string& secret, std::int64_t time,
                                      std::int64_t period) {
  // The engine reads a time of 0 as now, so the time is moved to 1, which lies in the same step.
  // With period 30, time 0 becomes 1, and both are in step 0.
  if (time == 0) {
    // With a period of 1, the epoch's step holds second 0 alone, so no other time gives its code.
    if (period == 1) return std::nullopt;
    time = 1;
  }
  std::string code =
      SecureAuthEngine::generate_totp_code(secret, time, static_cast<std::int32_t>(period));
  // The engine returning an empty string is taken to mean it produced no code.
  if (code.empty()) return std::nullopt;
  return code;
}

// FirstCounter is the HOTP counter, or the TOTP step of the time asked for,
// counted from T0. Fails, with |error| set, for a time before T0.
std::optional<std::uint64_t> FirstCounter(const CodeSettings& settings, const Code& code,
                                          std::int64_t time, std::string& error) {
  // HOTP ignores the time. The counter is the record's, or --counter as Settle applied it.
  if (code.hotp()) return code.enrolment.counter;
  const std::optional<std::uint64_t> step =
      otp::totp_counter(time, settings.start, code.enrolment.period);
  // totp_counter gives no step for a time before T0. The error names both values so the user can
  // see which one to change.
  if (!step) {
    error = "no code for time " + std::to_string(time) + ": it is before the start time " +
            std::to_string(settings.start) + " (T0)";
  }
  return step;
}

// Prints settings.count codes, one per line. The engine scheme prints one code and never reads the
// enrolment.
ExitStatus RunCode(std::string_view name, const Options& options) {
  std::string error;
  const std::optional<CodeSettings> parsed = ReadCodeSettings(options, error);
  if (!parsed) return UsageError(name, error);
  // Operands are checked after the options, so an option error is reported first.
  if (!options.operands().empty()) return RefuseOperands(name, options);
  const CodeSettings& settings = *parsed;
  // Fixed once, so that every code of one run belongs to the same instant.
  const std::int64_t time = settings.time.value_or(NowSeconds());

  if (settings.engine_scheme) {
    std::optional<std::string> key = ReadEngineKey(settings.secret_file, error);
    if (!key) return InputError(error);
    // Wipes the key on each return below.
    const WipeOnExit wipe_key(*key);
    const std::optional<std::string> code =
        EngineCode(*key, time, settings.given.period.value_or(kDefaultPeriod));
    if (!code) {
      ReportError("--scheme engine has no code for time 0 with period 1 (it reads 0 as now)");
      return ExitStatus::kBadInput;
    }
    Print(*code + "\n");
    return ExitStatus::kSuccess;
  }

  const std::optional<Code> code = ReadCode(settings, error);
  if (!code) return InputError(error);
  const std::optional<std::uint64_t> first = FirstCounter(settings, *code, time, error);
  if (!first) return InputError(error);
  // Written as a subtraction so that nothing overflows. For example, with count 3, the largest
  // allowed first counter is kLastCounter minus 2, and first = kLastCounter - 1 is refused.
  if (*first > kLastCounter - (settings.count - 1)) {
    ReportError("--count: there are no counters past 18446744073709551615");
    return ExitStatus::kBadInput;
  }
  std::string codes;
  // Consecutive counters first through first+count-1. For TOTP these are the steps that follow the
  // step of the time asked for; for example, step 3 with count 2 gives the codes of counters 3 and
  // 4.
  for (std::uint64_t i = 0; i < settings.count; ++i) {
    codes += *otp::hotp_code(code->file.key, *first + i, code->enrolment.digits,
                             code->enrolment.algorithm) +
             "\n";
  }
  Print(codes);
  return ExitStatus::kSuccess;
}

// WithoutSpaces returns |code| without its spaces: apps show "872 486".
std::string WithoutSpaces(const std::string& code) {
  // Only ASCII spaces are dropped; any other separator stays, and WhyNoCode then reports it.
  std::string compact;
  for (const char c : code) {
    if (c != ' ') compact += c;
  }
  return compact;
}

// WhyNoCode is the reason |code| cannot be a code of |digits| digits, or
// "" when it could be one: it is said, since a typing slip is the likelier
// cause than a wrong code.
std::string WhyNoCode(const std::string& code, int digits) {
  // Non-digits are reported before length, so "87a 486" gets "only digits and spaces" rather than
  // a length complaint.
  for (const char c : code) {
    if (c < '0' || c > '9') return "not a code: only digits and spaces";
  }
  // A well-formed code returns "", so RunVerify prints a bare "valid: no". An empty code gives "0
  // digits, not 6".
  if (code.size() == static_cast<std::size_t>(digits)) return "";
  return std::to_string(code.size()) + " digits, not " + std::to_string(digits);
}

// Checks one code and exits with 0 on a match and 1 on a mismatch. A setting or input error is
// reported by UsageError or InputError.
ExitStatus RunVerify(std::string_view name, const Options& options) {
  std::string error;
  const std::optional<CodeSettings> parsed = ReadCodeSettings(options, error);
  if (!parsed) return UsageError(name, error);
  const Arguments& operands = options.operands();
  // Exactly one operand is required. The code may hold spaces only when it is quoted as a single
  // argument.
  if (operands.size() != 1) return UsageError(name, "expected one argument, the code");
  const std::optional<std::int64_t> window =
      IntegerOption(options, kWindowOption, 0, kMaxWindow, kDefaultWindow, error);
  if (!window) return UsageError(name, error);
  const CodeSettings& settings = *parsed;
  // --start is already refused by CheckCombination. Only --time or --now set settings.time, and
  // the engine verifies against its own now.
  if (settings.engine_scheme && settings.time) {
    return UsageError(name, "--time does not go with --scheme engine, which checks now");
  }
  // Spaces are removed once, so the check and the reason given by WhyNoCode see the same text.
  const std::string presented = WithoutSpaces(operands.front());
  // The cast is exact: the window was bounded to 0..kMaxWindow above.
  const auto window32 = static_cast<std::int32_t>(*window);
  std::string result;
  // Stays 6 under the engine scheme and becomes the enrolment's digits otherwise. It is used only
  // to explain a mismatch.
  int digits = kEngineDigits;

  if (settings.engine_scheme) {
    std::optional<std::string> key = ReadEngineKey(settings.secret_file, error);
    if (!key) return InputError(error);
    const WipeOnExit wipe_key(*key);
    // The engine answers only yes or no, so this branch prints no offset or counter.
    if (SecureAuthEngine::verify_totp_code(
            *key, presented, window32,
            static_cast<std::int32_t>(settings.given.period.value_or(kDefaultPeriod)))) {
      result = "valid: yes\n";
    }
  } else {
    const std::optional<Code> code = ReadCode(settings, error);
    if (!code) return InputError(error);
    const otp::KeyUri& enrolment = code->enrolment;
    digits = enrolment.digits;
    if (code->hotp()) {
      // Checks counters N to N+W. On a match, the counter returned is the one that matched; per
      // the help, the caller stores C+1.
      const std::optional<std::uint64_t> counter = otp::find_hotp_code(
          code->file.key, presented, enrolment.counter, window32, digits, enrolment.algorithm);
      if (counter) result = "valid: yes\ncounter: " + std::to_string(*counter) + "\n";
    } else {
      // The time given, or now, is the centre of the search. The offset is measured in steps from
      // that time's step, negative for earlier steps.
      const std::optional<std::int64_t> offset = otp::find_totp_code(
          code->file.key, presented, settings.time.value_or(NowSeconds()), settings.start,
          enrolment.period, window32, digits, enrolment.algorithm);
      if (offset) result = "valid: yes\noffset: " + std::to_string(*offset) + "\n";
    }
  }
  // An empty result means no branch found a match, whichever scheme or type was checked.
  if (result.empty()) {
    const std::string why = WhyNoCode(presented, digits);
    Print(why.empty() ? "valid: no\n" : "valid: no (" + why + ")\n");
    // Exit status 1, as opposed to 2 for the usage and input errors above.
    return ExitStatus::kCheckFailed;
  }
  Print(result);
  return ExitStatus::kSuccess;
}

const Command kCodeCommand = {
    "brevimo otp code", kCodeOptions, kCodeHelp, {20}, kCodeHelpEnd, RunCode, {}, false, true,
};
const Command kVerifyCommand = {
    "brevimo otp verify",
    kVerifyOptions,
    kVerifyHelp,
    {20},
    kVerifyHelpEnd,
    RunVerify,
    {},
    false,
    true,
};
// The group's subcommands. new, show and import are defined with the enrolment code; code and
// verify are defined here.
constexpr const Command* kCommands[] = {
    &kOtpNewCommand, &kOtpShowCommand, &kOtpImportCommand, &kCodeCommand, &kVerifyCommand,
};

}  // namespace

// The group has no options and no run function of its own (nullptr). It only lists kCommands for
// dispatch.
const Command kOtpCommand = {"brevimo otp", {}, kOtpHelp, {}, "", nullptr, kCommands};

}  // namespace brevimo_tool
