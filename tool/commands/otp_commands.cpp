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
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "common/clock.h"
#include "common/hex.h"
#include "input/whole_file.h"
#include "input/wipe.h"
#include "otp/otp_options.h"
#include "otp/time_text.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;
using brevimo::SecureAuthEngine;

constexpr char kOtpHelp[] = R"(usage: brevimo otp new --issuer I --account A [options]
       brevimo otp show --secret-file F --issuer I --account A [options]
       brevimo otp import --secret-file F [--force]
       brevimo otp code --secret-file F [options]
       brevimo otp verify CODE --secret-file F [options]

Standard one-time codes (RFC 6238 TOTP and RFC 4226 HOTP, as authenticator
apps make them), and the engine's own scheme.

Commands:
  new       make a random secret, keep it in a file, and print its
            otpauth:// URI and a QR code to scan
  show      print the otpauth:// URI and QR code of a secret already in a
            file, to enrol a new phone with it
  import    keep the secret of an otpauth:// URI (from a QR code) in a file
  code      print the code of now, of a given time, or of an HOTP counter
  verify    check a code against the steps around now, or the counters
            from a given one, and say which one matched

'brevimo otp <command> --help' describes each one.
)";

constexpr char kCodeHelp[] =
    R"(usage: brevimo otp code --secret-file F [--hex] [--hotp --counter N] [--count K]
                        [--digits D] [--algorithm sha1|sha256|sha512]
                        [--period P] [--start T0] [--time T]
       brevimo otp code --scheme engine --secret-file F [--period P] [--time T]

Prints the one-time code of the current time step (TOTP), of the step
holding the time T, or of the HOTP counter N.

Options:
)";

constexpr char kCodeHelpEnd[] = R"(
Times (T0, T) are Unix seconds ("1700000000"), the same after '@'
("@1700000000"), or a UTC date and time ("2026-01-01T00:00:00Z" or
"2026-01-01 00:00:00").

Exit status: 0 on success, 2 on a usage error, a secret that cannot be
read, or a time before T0.
)";

constexpr char kVerifyHelp[] =
    R"(usage: brevimo otp verify CODE --secret-file F [--window W] [--hex]
                          [--hotp --counter N] [--digits D]
                          [--algorithm sha1|sha256|sha512] [--period P]
                          [--start T0] [--time T]
       brevimo otp verify CODE --scheme engine --secret-file F [--window W]
                          [--period P]

Checks CODE (spaces in it are ignored: "872 486"), comparing in constant
time. Time-based codes are checked against the step of now (or of T) and W
steps on either side; on a match it prints "valid: yes" and "offset: K",
the matching step's distance from now in steps (negative: earlier), which
shows the drift of the device's clock. HOTP codes are checked against the
counters N to N+W; on a match it prints "valid: yes" and "counter: C": store
C+1 as the next counter. Otherwise it prints "valid: no".

Options:
)";

constexpr char kVerifyHelpEnd[] = R"(
Exit status: 0 when the code is valid, 1 when it is not, 2 on a usage error
or a secret that cannot be read.
)";

constexpr OptionRule kCodeOptions[] = {
    {"secret-file", true, '\0', "F",
     "the secret: Base32 text (upper or lower case, spaces\n"
     "and '=' padding allowed), a trailing line end ignored"},
    {"hex", false, '\0', "",
     "the secret file holds hexadecimal instead (as oathtool\n"
     "takes it), two digits per byte, spaces allowed"},
    {"hotp", false, '\0', "", "counter-based codes (HOTP) instead of time-based ones"},
    {"counter", true, '\0', "N", "the HOTP counter, 0 to 18446744073709551615"},
    {"count", true, '\0', "K",
     "K codes, one per line, for K consecutive steps or\n"
     "counters from the current one, 1 to 1000 (default 1)"},
    kDigitsOption,
    kAlgorithmOption,
    {"period", true, '\0', "P", "seconds per time step, 1 or more (default 30)"},
    {"start", true, '\0', "T0", "the time of step 0 (default 0, 1970-01-01 00:00:00 UTC)"},
    {"time", true, '\0', "T", "the time to give the code of (default: now)"},
    {"scheme", true, '\0', "S",
     "standard (default), or engine: the engine's own scheme,\n"
     "whose HMAC-SHA-256 key is the secret file's text byte for\n"
     "byte (not decoded) and whose codes have 6 digits; the\n"
     "period is then at most 2147483647"},
};

constexpr char kAsForCode[] = "as for 'brevimo otp code'";

// The options of `code` but --count, described there, and the window.
constexpr OptionRule kVerifyOptions[] = {
    {"window", true, '\0', "W",
     "steps on either side, or counters after N, 0 to 1000\n"
     "(default 1); each costs one HMAC"},
    {"secret-file", true, '\0', "F", kAsForCode},
    {"hex", false, '\0', "", kAsForCode},
    {"hotp", false, '\0', "", kAsForCode},
    {"counter", true, '\0', "N", kAsForCode},
    {"digits", true, '\0', "D", kAsForCode},
    {"algorithm", true, '\0', "A", kAsForCode},
    {"period", true, '\0', "P", kAsForCode},
    {"start", true, '\0', "T0", kAsForCode},
    {"time", true, '\0', "T", kAsForCode},
    {"scheme", true, '\0', "engine",
     "the engine's own scheme, as for 'brevimo otp code'; it\n"
     "checks around now and prints \"valid: yes\" alone"},
};

constexpr std::int64_t kDefaultWindow = 1;
constexpr std::int64_t kMaxWindow = 1000;  // RFC 6238 advises one step; 1000 HMACs stay instant
constexpr std::int64_t kMaxCount = 1000;
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kLastCounter = std::numeric_limits<std::uint64_t>::max();
constexpr char kTimeForms[] =
    "expected Unix seconds, @seconds, or a UTC time YYYY-MM-DDTHH:MM:SSZ or "
    "\"YYYY-MM-DD HH:MM:SS\"";

// CodeSettings are the parsed options of `code` and `verify`.
struct CodeSettings {
  bool engine_scheme = false;
  bool hex = false;
  bool hotp = false;
  std::uint64_t counter = 0;
  std::uint64_t count = 1;
  CodeShape shape;
  std::int64_t start = 0;
  std::optional<std::int64_t> time;  // absent: now
  std::string secret_file;
};

// ReadCodeSettings reads and checks the options of `code` and `verify`.
std::optional<CodeSettings> ReadCodeSettings(const Options& options, std::string& error) {
  CodeSettings settings;
  if (const std::string* scheme = options.Value("scheme")) {
    if (*scheme != "standard" && *scheme != "engine") {
      error = "--scheme: expected standard or engine, got '" + *scheme + "'";
      return std::nullopt;
    }
    settings.engine_scheme = *scheme == "engine";
  }
  const std::optional<CodeShape> shape =
      ReadCodeShape(options, settings.engine_scheme ? kInt32Max : kInt64Max, error);
  if (!shape) return std::nullopt;
  settings.shape = *shape;
  settings.hex = options.Has("hex");
  settings.hotp = options.Has("hotp");
  if (const std::string* counter = options.Value("counter")) {
    const std::optional<std::uint64_t> value = ReadCounter(*counter, error);
    if (!value) return std::nullopt;
    settings.counter = *value;
  }
  if (options.Has("count")) {
    const std::optional<std::int64_t> count =
        IntegerOption(options, "count", 1, kMaxCount, 1, error);
    if (!count) return std::nullopt;
    settings.count = static_cast<std::uint64_t>(*count);
  }
  for (const char* name : {"start", "time"}) {
    const std::string* text = options.Value(name);
    if (text == nullptr) continue;
    const std::optional<std::int64_t> value = ParseTimeText(*text);
    if (!value) {
      error = "--" + std::string(name) + ": " + kTimeForms + ", got '" + *text + "'";
      return std::nullopt;
    }
    if (name[0] == 's') {
      settings.start = *value;
    } else {
      settings.time = *value;
    }
  }

  if (settings.hotp != options.Has("counter")) {
    error = settings.hotp ? "--hotp needs --counter N" : "--counter goes with --hotp";
    return std::nullopt;
  }
  if (settings.hotp && (options.Has("period") || options.Has("start") || options.Has("time"))) {
    error = "--hotp codes count events, not time: --period, --start and --time do not go with it";
    return std::nullopt;
  }
  if (settings.engine_scheme) {
    // The engine's scheme is fixed at six digits and HMAC-SHA-256, with its
    // own key and no start time.
    if (settings.shape.digits != 6 ||
        (options.Has("algorithm") && settings.shape.algorithm != otp::OtpAlgorithm::kSha256)) {
      error = "--scheme engine always makes 6 digits with HMAC-SHA-256";
      return std::nullopt;
    }
    for (const char* name : {"hex", "hotp", "start", "count"}) {
      if (options.Has(name)) {
        error = "--" + std::string(name) + " does not go with --scheme engine";
        return std::nullopt;
      }
    }
  }
  return settings;
}

// ReadCodeOptions reads the options of `code` or `verify`; on a usage
// error it reports it and returns nothing.
std::optional<CodeSettings> ReadCodeOptions(std::string_view name, const Options& options) {
  std::string error;
  std::optional<CodeSettings> settings = ReadCodeSettings(options, error);
  if (!settings) {
    UsageError(name, error);
    return std::nullopt;
  }
  const std::string* secret_file = options.Value("secret-file");
  if (secret_file == nullptr) {
    UsageError(name, "--secret-file is required (secrets never come from the command line)");
    return std::nullopt;
  }
  settings->secret_file = *secret_file;
  return settings;
}

// Secret is the key of `code` and `verify`: the decoded bytes for the
// standard codes, the text itself for the engine's. It wipes both when it
// ends; it moves, never copies.
struct Secret {
  Secret() = default;
  Secret(Secret&&) = default;
  Secret& operator=(Secret&&) = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() {
    Wipe(bytes);
    Wipe(text);
  }

  std::vector<std::uint8_t> bytes;
  std::string text;
};

// ReadSecret reads the secret file; an unreadable file, text that does not
// decode, or an empty secret is reported.
std::optional<Secret> ReadSecret(const CodeSettings& settings) {
  const std::string& file = settings.secret_file;
  std::string error;
  std::optional<std::string> text = ReadSecretFile(file, error);
  if (!text) {
    ReportError(error);
    return std::nullopt;
  }
  const WipeOnExit wipe_text(*text);
  Secret secret;
  if (settings.engine_scheme) {
    secret.text = *text;
    return secret;
  }
  std::optional<std::vector<std::uint8_t>> bytes =
      settings.hex ? HexDecode(*text) : otp::base32_decode(*text);
  if (!bytes) {
    ReportError(file + (settings.hex
                            ? ": not hexadecimal (digits 0 to 9 and letters a to f, two per byte)"
                            : ": not Base32 (letters A to Z, digits 2 to 7, spaces, '=' padding)"));
    return std::nullopt;
  }
  const WipeOnExit wipe_bytes(*bytes);
  if (bytes->empty()) {
    ReportError(file + ": the secret is empty");
    return std::nullopt;
  }
  secret.bytes = *bytes;
  return secret;
}

// EngineCode is the engine scheme's code at |time|. The engine reads a time
// of 0 as "now"; any other time in the epoch's step has the same code.
std::optional<std::string> EngineCode(const std::string& secret, std::int64_t time,
                                      std::int64_t period) {
  if (time == 0) {
    if (period == 1) return std::nullopt;
    time = 1;
  }
  std::string code =
      SecureAuthEngine::generate_totp_code(secret, time, static_cast<std::int32_t>(period));
  if (code.empty()) return std::nullopt;
  return code;
}

// FirstCounter is the HOTP counter, or the TOTP step of the time asked for,
// counted from T0. Reports a time before T0.
std::optional<std::uint64_t> FirstCounter(const CodeSettings& settings, std::int64_t time) {
  if (settings.hotp) return settings.counter;
  const std::optional<std::uint64_t> step =
      otp::totp_counter(time, settings.start, settings.shape.period);
  if (!step) {
    ReportError("no code for time " + std::to_string(time) + ": it is before the start time " +
                std::to_string(settings.start) + " (T0)");
  }
  return step;
}

ExitStatus RunCode(std::string_view name, const Options& options) {
  const std::optional<CodeSettings> parsed = ReadCodeOptions(name, options);
  if (!parsed) return ExitStatus::kBadInput;
  if (!options.operands().empty()) return RefuseOperands(name, options);
  const CodeSettings& settings = *parsed;
  const std::optional<Secret> secret = ReadSecret(settings);
  if (!secret) return ExitStatus::kBadInput;
  const std::int64_t time = settings.time.value_or(NowSeconds());

  if (settings.engine_scheme) {
    const std::optional<std::string> code = EngineCode(secret->text, time, settings.shape.period);
    if (!code) {
      ReportError("--scheme engine has no code for time 0 with period 1 (it reads 0 as now)");
      return ExitStatus::kBadInput;
    }
    Print(*code + "\n");
    return ExitStatus::kSuccess;
  }

  const std::optional<std::uint64_t> first = FirstCounter(settings, time);
  if (!first) return ExitStatus::kBadInput;
  if (*first > kLastCounter - (settings.count - 1)) {
    ReportError("--count: there are no counters past 18446744073709551615");
    return ExitStatus::kBadInput;
  }
  std::string codes;
  for (std::uint64_t i = 0; i < settings.count; ++i) {
    codes += *otp::hotp_code(secret->bytes, *first + i, settings.shape.digits,
                             settings.shape.algorithm) +
             "\n";
  }
  Print(codes);
  return ExitStatus::kSuccess;
}

// WithoutSpaces returns |code| without its spaces: apps show "872 486".
std::string WithoutSpaces(const std::string& code) {
  std::string compact;
  for (const char c : code) {
    if (c != ' ') compact += c;
  }
  return compact;
}

ExitStatus RunVerify(std::string_view name, const Options& options) {
  const std::optional<CodeSettings> parsed = ReadCodeOptions(name, options);
  if (!parsed) return ExitStatus::kBadInput;
  const Arguments& operands = options.operands();
  if (operands.size() != 1) return UsageError(name, "expected one argument, the code");
  std::string error;
  const std::optional<std::int64_t> window =
      IntegerOption(options, "window", 0, kMaxWindow, kDefaultWindow, error);
  if (!window) return UsageError(name, error);
  const CodeSettings& settings = *parsed;
  if (settings.engine_scheme && settings.time) {
    return UsageError(name, "--time does not go with --scheme engine, which checks now");
  }
  const std::optional<Secret> secret = ReadSecret(settings);
  if (!secret) return ExitStatus::kBadInput;

  const std::string code = WithoutSpaces(operands.front());
  const auto window32 = static_cast<std::int32_t>(*window);
  std::string result;
  if (settings.engine_scheme) {
    if (SecureAuthEngine::verify_totp_code(secret->text, code, window32,
                                           static_cast<std::int32_t>(settings.shape.period))) {
      result = "valid: yes\n";
    }
  } else if (settings.hotp) {
    const std::optional<std::uint64_t> counter =
        otp::find_hotp_code(secret->bytes, code, settings.counter, window32, settings.shape.digits,
                            settings.shape.algorithm);
    if (counter) result = "valid: yes\ncounter: " + std::to_string(*counter) + "\n";
  } else {
    const std::optional<std::int64_t> offset = otp::find_totp_code(
        secret->bytes, code, settings.time.value_or(NowSeconds()), settings.start,
        settings.shape.period, window32, settings.shape.digits, settings.shape.algorithm);
    if (offset) result = "valid: yes\noffset: " + std::to_string(*offset) + "\n";
  }
  if (result.empty()) {
    Print("valid: no\n");
    return ExitStatus::kCheckFailed;
  }
  Print(result);
  return ExitStatus::kSuccess;
}

const Command kCodeCommand = {
    "brevimo otp code", kCodeOptions, kCodeHelp, {20}, kCodeHelpEnd, RunCode,
};
const Command kVerifyCommand = {
    "brevimo otp verify", kVerifyOptions, kVerifyHelp, {20}, kVerifyHelpEnd, RunVerify,
};
constexpr const Command* kCommands[] = {
    &kOtpNewCommand, &kOtpShowCommand, &kOtpImportCommand, &kCodeCommand, &kVerifyCommand,
};

}  // namespace

const Command kOtpCommand = {"brevimo otp", {}, kOtpHelp, {}, "", nullptr, kCommands};

}  // namespace brevimo_tool
