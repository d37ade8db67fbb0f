// brevimo otp new|code|verify: standard one-time codes (RFC 6238 TOTP over
// RFC 4226 HOTP) with their enrolment URI and QR code, and the engine's own
// six-digit scheme.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "brevimo/secure_auth_engine.h"
#include "command_line.h"
#include "commands.h"
#include "input.h"
#include "output.h"
#include "platform.h"
#include "qr_code.h"
#include "wipe.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;
using brevimo::SecureAuthEngine;

// Runs the otp subcommands that RunOtp dispatches. `new` makes a secret, its key URI and a QR
// code, and writes an optional PNG. `code` prints a code and `verify` checks one, from a secret
// file. ReadCodeSettings checks the options the three share, and ReadSecret loads the key into a
// Secret that wipes itself. The --scheme option sends `code` and `verify` either to the standard
// otp functions, which take decoded bytes, or to SecureAuthEngine, which takes the file's raw
// text. Every usage or input failure exits with status 2.
constexpr char kOtpHelp[] = R"(usage: brevimo otp new --issuer I --account A [options]
       brevimo otp code --secret-file F [options]
       brevimo otp verify CODE --secret-file F [options]

Standard time-based one-time codes (RFC 6238, as authenticator apps make
them), and the engine's own scheme.

Commands:
  new       make a random secret and print it with its otpauth:// URI and
            a QR code to scan
  code      print the code of now, or of a given time
  verify    check a code against the steps around now (or a given time)

'brevimo otp <command> --help' describes each one.
)";

constexpr char kNewHelp[] = R"(usage: brevimo otp new --issuer I --account A [--digits D]
                       [--algorithm sha1|sha256] [--period P] [--png FILE]

Makes a random 160-bit secret and prints two lines, "secret: <Base32>" and
"uri: otpauth://totp/...", then the URI as a QR code drawn with Unicode half
blocks. Keep the secret in a file for 'brevimo otp code' and 'verify'.

Options:
  --issuer I        who issues the code (the service), shown by the app
  --account A       whose code it is (the user)
  --digits D        digits per code, 6 to 8 (default 6)
  --algorithm A     HMAC hash, sha1 or sha256 (default sha1)
  --period P        seconds per step, 1 or more (default 30)
  --png FILE        also write the QR code to FILE as a PNG image
  -h, --help        show this help

A build without libqrencode and libpng prints the secret and the URI with a
note that it has no QR codes (exit status 0); with --png it refuses at once
(exit status 2), before making a secret.

Exit status: 0 on success, 2 on a usage error or when FILE cannot be written
(then nothing is printed).
)";

constexpr char kCodeHelp[] = R"(usage: brevimo otp code --secret-file F [--digits D] [--algorithm A]
                        [--period P] [--time UNIX] [--scheme standard|engine]

Prints the one-time code of the current time step, or of the step holding
the time UNIX (seconds since 1970-01-01 00:00:00 UTC).

Options:
  --secret-file F   the secret: Base32 text (upper or lower case, spaces
                    and '=' padding allowed), a trailing line end ignored
  --digits D        digits per code, 6 to 8 (default 6)
  --algorithm A     HMAC hash, sha1 or sha256 (default sha1)
  --period P        seconds per step, 1 or more (default 30)
  --time UNIX       the time to give the code of (default: now)
  --scheme S        standard (default), or engine: the engine's own scheme,
                    whose HMAC-SHA-256 key is the secret file's text byte for
                    byte (not decoded) and whose codes have 6 digits; the
                    period is then at most 2147483647
  -h, --help        show this help

Exit status: 0 on success, 2 on a usage error or a secret that cannot be
read.
)";

constexpr char kVerifyHelp[] =
    R"(usage: brevimo otp verify CODE --secret-file F [--window N] [--digits D]
                          [--algorithm A] [--period P] [--time UNIX]
                          [--scheme standard|engine]

Checks CODE against the codes of the current step (or of the step holding
UNIX) and of N steps on either side, comparing in constant time. Prints
"valid: yes" or "valid: no".

Options:
  --window N        steps accepted on either side, 0 to 2147483647
                    (default 1); each step costs one HMAC
  --secret-file F, --digits D, --algorithm A, --period P, --time UNIX,
  --scheme S        as for 'brevimo otp code'; the engine scheme always
                    checks around now, so --time does not go with it
  -h, --help        show this help

Exit status: 0 when the code is valid, 1 when it is not, 2 on a usage error
or a secret that cannot be read.
)";

constexpr std::int64_t kDefaultDigits = 6;
constexpr std::int64_t kDefaultPeriod = 30;
constexpr std::int64_t kDefaultWindow = 1;
// Each QR module becomes an 8x8 block of pixels in the PNG; EncodePng's own size limit depends on
// this scale.
constexpr int kPngPixelsPerModule = 8;
// Caps the engine's period and the --window count, because both are cast to std::int32_t before
// use.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// CodeSettings are the options shared by `new`, `code` and `verify`.
struct CodeSettings {
  // Set only by --scheme engine. It decides how the secret is read and which code functions run.
  bool engine_scheme = false;
  int digits = static_cast<int>(kDefaultDigits);
  otp::OtpAlgorithm algorithm = otp::OtpAlgorithm::kSha1;
  std::int64_t period = kDefaultPeriod;
  // When absent, NowSeconds is read at the moment of use.
  std::optional<std::int64_t> time;  // absent: now
};

// These rows carry only a name and true, the form the header gives to the options that take a
// value.
constexpr OptionRule kDigitsOption{"digits", true};
constexpr OptionRule kAlgorithmOption{"algorithm", true};
constexpr OptionRule kPeriodOption{"period", true};
constexpr OptionRule kSecretFileOption{"secret-file", true};
constexpr OptionRule kTimeOption{"time", true};
constexpr OptionRule kSchemeOption{"scheme", true};

// Whole seconds of the system clock since 1970-01-01, with the fraction dropped by duration_cast.
std::int64_t NowSeconds() {
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
}

// ReadCodeSettings reads and checks the shared options.
std::optional<CodeSettings> ReadCodeSettings(const Options& options, std::string& error) {
  CodeSettings settings;
  // The scheme is read first because the period bound and the engine check below depend on it.
  if (const std::string* scheme = options.Value("scheme")) {
    if (*scheme != "standard" && *scheme != "engine") {
      error = "--scheme: expected standard or engine, got '" + *scheme + "'";
      return std::nullopt;
    }
    settings.engine_scheme = *scheme == "engine";
  }
  // --digits always yields a value: 6 when absent, otherwise 6 to 8.
  const std::optional<std::int64_t> digits =
      IntegerOption(options, "digits", 6, 8, kDefaultDigits, error);
  if (!digits) return std::nullopt;
  settings.digits = static_cast<int>(*digits);
  if (const std::string* name = options.Value("algorithm")) {
    const std::optional<otp::OtpAlgorithm> algorithm = otp::parse_algorithm(*name);
    if (!algorithm) {
      error = "--algorithm: expected sha1 or sha256, got '" + *name + "'";
      return std::nullopt;
    }
    settings.algorithm = *algorithm;
  }
  const std::optional<std::int64_t> period = IntegerOption(
      options, "period", 1, settings.engine_scheme ? kInt32Max : kInt64Max, kDefaultPeriod, error);
  if (!period) return std::nullopt;
  settings.period = *period;
  if (const std::string* time = options.Value("time")) {
    // Any signed 64-bit count is accepted here. Negative times fail later in `code` or are passed
    // on in `verify`.
    settings.time = ParseInteger(*time, kInt64Min, kInt64Max);
    if (!settings.time) {
      error = "--time: expected whole seconds since 1970-01-01 00:00:00 UTC, got '" + *time + "'";
      return std::nullopt;
    }
  }

  // The engine's scheme is fixed at six digits and HMAC-SHA-256.
  if (settings.engine_scheme &&
      (settings.digits != 6 ||
       (options.Has("algorithm") && settings.algorithm != otp::OtpAlgorithm::kSha256))) {
    // A --digits 6 passes whether it was given or left as the default. --algorithm is refused only
    // when it is given and is not sha256, because its sha1 default is never used on the engine
    // path.
    error = "--scheme engine always makes 6 digits with HMAC-SHA-256";
    return std::nullopt;
  }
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
  // Both members are wiped; the engine path fills only |text|, and the standard path fills only
  // |bytes|.
  ~Secret() {
    Wipe(bytes);
    Wipe(text);
  }

  std::vector<std::uint8_t> bytes;
  std::string text;
};

// ReadSecret reads the secret file; an unreadable file, bad Base32 or an
// empty secret is reported.
std::optional<Secret> ReadSecret(const std::string& file, const CodeSettings& settings) {
  std::string error;
  std::optional<std::string> text = ReadSecretFile(file, error);
  if (!text) {
    ReportError(error);
    return std::nullopt;
  }
  // The file's text is copied into the Secret, and the copy read from the file is wiped when this
  // function returns on any path.
  const WipeOnExit wipe_text(*text);
  Secret secret;
  // The engine's key is the text byte for byte, with no Base32 decoding.
  if (settings.engine_scheme) {
    secret.text = *text;
    return secret;
  }
  std::optional<std::vector<std::uint8_t>> bytes = otp::base32_decode(*text);
  if (!bytes) {
    ReportError(file + ": not Base32 (letters A to Z, digits 2 to 7, spaces, '=' padding)");
    return std::nullopt;
  }
  // As with the text, the decoded buffer is wiped on return after being copied into
  // |secret.bytes|.
  const WipeOnExit wipe_bytes(*bytes);
  // This catches Base32 that decodes to nothing, which no HMAC key should be.
  if (bytes->empty()) {
    ReportError(file + ": the secret is empty");
    return std::nullopt;
  }
  secret.bytes = *bytes;
  return secret;
}

// CodeOptions are the parsed options of `code` or `verify`.
struct CodeOptions {
  Options options;
  CodeSettings settings;
  std::string secret_file;
};

// ParseCodeOptions parses the options of `code` or `verify`; on a usage
// error it reports it and returns nothing.
std::optional<CodeOptions> ParseCodeOptions(const Arguments& args,
                                            const std::vector<OptionRule>& rules,
                                            const char* command) {
  // One |error| string serves both steps. If ParseOptions fails, |settings| stays empty, so the
  // single check below reports its message.
  std::string error;
  std::optional<Options> options = ParseOptions(args, rules, error);
  std::optional<CodeSettings> settings;
  if (options) settings = ReadCodeSettings(*options, error);
  if (!settings) {
    UsageError(command, error);
    return std::nullopt;
  }
  // |options| is set here because |settings| can only be set after ParseOptions succeeded.
  const std::string* secret_file = options->Value("secret-file");
  if (secret_file == nullptr) {
    UsageError(command, "--secret-file is required (secrets never come from the command line)");
    return std::nullopt;
  }
  return CodeOptions{std::move(*options), *settings, *secret_file};
}

// EngineCode is the engine scheme's code at |time|. The engine reads a time
// of 0 as "now"; any other time in the epoch's step has the same code.
std::optional<std::string> EngineCode(const std::string& secret, std::int64_t time,
                                      std::int64_t period) {
  // The engine reads 0 as now, so time 1 stands in for it; with a period over 1 it falls in the
  // same step 0. With period 1, time 1 is step 1, so no code is given. Example: period 30, time 0
  // maps to time 1, both in step 0.
  if (time == 0) {
    if (period == 1) return std::nullopt;
    time = 1;
  }
  // The cast keeps the value because ReadCodeSettings capped the engine's period at kInt32Max.
  std::string code =
      SecureAuthEngine::generate_totp_code(secret, time, static_cast<std::int32_t>(period));
  // An empty result from the engine counts as no code.
  if (code.empty()) return std::nullopt;
  return code;
}

// Checks every option, makes the secret and URI, then builds the QR code and writes the PNG before
// printing anything, so a failure shows no secret.
ExitStatus RunNew(const Arguments& args) {
  constexpr char kCommand[] = "brevimo otp new";
  if (WantsHelp(args)) {
    Print(kNewHelp);
    return ExitStatus::kSuccess;
  }
  std::string error;
  const std::optional<Options> options = ParseOptions(args,
                                                      {{"issuer", true},
                                                       {"account", true},
                                                       kDigitsOption,
                                                       kAlgorithmOption,
                                                       kPeriodOption,
                                                       {"png", true}},
                                                      error);
  if (!options) return UsageError(kCommand, error);
  // `new` takes no operands; the first stray one is named in the error.
  if (!options->operands().empty()) {
    return UsageError(kCommand, "unexpected argument '" + options->operands().front() + "'");
  }
  const std::optional<CodeSettings> settings = ReadCodeSettings(*options, error);
  if (!settings) return UsageError(kCommand, error);
  const std::string* issuer = options->Value("issuer");
  const std::string* account = options->Value("account");
  // A missing option and an empty value are refused alike.
  if (issuer == nullptr || issuer->empty() || account == nullptr || account->empty()) {
    return UsageError(kCommand, "--issuer and --account are required and not empty");
  }
  // ':' is refused because the key URI's label joins issuer and account with ':'.
  if (issuer->find(':') != std::string::npos || account->find(':') != std::string::npos) {
    return UsageError(kCommand, "--issuer and --account may not hold ':', the key URI's separator");
  }
  const std::string* png_file = options->Value("png");
  // The --png check comes before the secret is made, and it exits with status 2, as the help says.
  if (png_file != nullptr && !QrCodesSupported()) {
    ReportError("--png: this build has no QR code support (made without libqrencode and libpng)");
    return ExitStatus::kBadInput;
  }

  otp::KeyUriOptions uri_options;
  uri_options.issuer = *issuer;
  uri_options.account = *account;
  uri_options.algorithm = settings->algorithm;
  uri_options.digits = settings->digits;
  uri_options.period = settings->period;
  // An empty result from generate_secret means the random source failed.
  uri_options.secret = otp::generate_secret();
  if (uri_options.secret.empty()) {
    ReportError("the system's random source failed; no secret was made");
    return ExitStatus::kBadInput;
  }
  const std::optional<std::string> uri = otp::key_uri(uri_options);
  if (!uri) return UsageError(kCommand, "these values make no valid key URI");

  // Everything is made and written before anything is printed, so that a
  // failure leaves no secret behind on the screen or on disk.
  std::optional<QrCode> qr_code;
  // The QR code is made even without --png so that it can be drawn on the terminal. Its one
  // failure here is reported as a URI too long to encode.
  if (QrCodesSupported()) {
    qr_code = EncodeQrCode(*uri);
    if (!qr_code) {
      ReportError("the URI is too long for a QR code; use shorter --issuer and --account");
      return ExitStatus::kBadInput;
    }
  }
  if (png_file != nullptr) {
    const std::optional<std::string> png = EncodePng(*qr_code, kPngPixelsPerModule);
    if (!png) {
      ReportError("the PNG image could not be made");
      return ExitStatus::kBadInput;
    }
    // The PNG is written before any printing, so a write failure exits with status 2 and shows no
    // secret.
    if (!WriteFile(*png_file, *png, error)) {
      ReportError(error);
      return ExitStatus::kBadInput;
    }
  }

  Print("secret: " + uri_options.secret + "\nuri: " + *uri + "\n");
  if (qr_code) {
    // The colour choice comes from EnableColour.
    Print(DrawQrCode(*qr_code, EnableColour()));
  } else {
    // Without QR support the note goes through ReportError, and the command still succeeds with
    // status 0.
    ReportError(
        "this build has no QR code support (made without libqrencode and libpng): enter the "
        "secret or the URI in the authenticator by hand");
  }
  return ExitStatus::kSuccess;
}

ExitStatus RunCode(const Arguments& args) {
  constexpr char kCommand[] = "brevimo otp code";
  if (WantsHelp(args)) {
    Print(kCodeHelp);
    return ExitStatus::kSuccess;
  }
  const std::optional<CodeOptions> parsed =
      ParseCodeOptions(args,
                       {kSecretFileOption, kDigitsOption, kAlgorithmOption, kPeriodOption,
                        kTimeOption, kSchemeOption},
                       kCommand);
  // ParseCodeOptions has already reported the usage error.
  if (!parsed) return ExitStatus::kBadInput;
  if (!parsed->options.operands().empty()) {
    return UsageError(kCommand, "unexpected argument '" + parsed->options.operands().front() + "'");
  }
  const CodeSettings& settings = parsed->settings;
  const std::optional<Secret> secret = ReadSecret(parsed->secret_file, settings);
  if (!secret) return ExitStatus::kBadInput;

  // --time when given, else the clock at this moment.
  const std::int64_t time = settings.time.value_or(NowSeconds());
  const std::optional<std::string> code = settings.engine_scheme
                                              ? EngineCode(secret->text, time, settings.period)
                                              : otp::totp_code(secret->bytes, time, settings.period,
                                                               settings.digits, settings.algorithm);
  // Either scheme's missing code ends with status 2. The standard message blames a time before 0;
  // the engine's message names time 0 with period 1, the case EngineCode refuses.
  if (!code) {
    ReportError(settings.engine_scheme
                    ? "--scheme engine has no code for time 0 with period 1 (it reads 0 as now)"
                    : "no code for time " + std::to_string(time) +
                          ": the codes start at time 0 (1970-01-01 00:00:00 UTC)");
    return ExitStatus::kBadInput;
  }
  Print(*code + "\n");
  return ExitStatus::kSuccess;
}

ExitStatus RunVerify(const Arguments& args) {
  constexpr char kCommand[] = "brevimo otp verify";
  if (WantsHelp(args)) {
    Print(kVerifyHelp);
    return ExitStatus::kSuccess;
  }
  const std::optional<CodeOptions> parsed = ParseCodeOptions(args,
                                                             {kSecretFileOption,
                                                              kDigitsOption,
                                                              kAlgorithmOption,
                                                              kPeriodOption,
                                                              kTimeOption,
                                                              kSchemeOption,
                                                              {"window", true}},
                                                             kCommand);
  if (!parsed) return ExitStatus::kBadInput;
  const Arguments& operands = parsed->options.operands();
  // Exactly one operand is taken, the code; it is passed to the checkers as text.
  if (operands.size() != 1) return UsageError(kCommand, "expected one argument, the code");
  std::string error;
  const std::optional<std::int64_t> window =
      IntegerOption(parsed->options, "window", 0, kInt32Max, kDefaultWindow, error);
  if (!window) return UsageError(kCommand, error);
  const CodeSettings& settings = parsed->settings;
  // The engine's verify takes no time and checks around now, so --time is refused rather than
  // ignored.
  if (settings.engine_scheme && settings.time) {
    return UsageError(kCommand, "--time does not go with --scheme engine, which checks now");
  }
  const std::optional<Secret> secret = ReadSecret(parsed->secret_file, settings);
  if (!secret) return ExitStatus::kBadInput;

  const std::string& code = operands.front();
  const auto window32 = static_cast<std::int32_t>(*window);
  // Only the standard check receives a time; the engine's check gets the secret text, the code,
  // the window and the period.
  const bool valid =
      settings.engine_scheme
          ? SecureAuthEngine::verify_totp_code(secret->text, code, window32,
                                               static_cast<std::int32_t>(settings.period))
          : otp::verify_totp_code(secret->bytes, code, settings.time.value_or(NowSeconds()),
                                  settings.period, window32, settings.digits, settings.algorithm);
  Print(valid ? "valid: yes\n" : "valid: no\n");
  // A wrong code gives kCheckFailed (status 1), kept apart from the usage and input failures
  // (status 2).
  return valid ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

}  // namespace

// The command table is built once, on the first call, and Dispatch gets it with the group's name
// and help.
ExitStatus RunOtp(const Arguments& args) {
  static const std::vector<Command> kCommands = {
      {"new", RunNew}, {"code", RunCode}, {"verify", RunVerify}};
  return Dispatch("brevimo otp", kOtpHelp, kCommands, args);
}

}  // namespace brevimo_tool
