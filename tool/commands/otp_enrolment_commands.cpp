// brevimo otp new|show|import: enrolment of standard one-time codes. A new
// random secret with its otpauth:// URI and QR code, the URI and QR code of
// a secret already kept, or the secret of a scanned URI, kept in a file that
// only its owner can read.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "input/prompted_line.h"
#include "input/whole_file.h"
#include "input/wipe.h"
#include "otp/otp_options.h"
#include "otp/qr_code.h"
#include "otp/secret_file.h"
#include "system/standard_streams.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;

constexpr char kNewHelp[] = R"(usage: brevimo otp new --issuer I --account A [--digits D]
                       [--algorithm sha1|sha256|sha512] [--period P]
                       [--secret-file F] [--png FILE|-] [--force]

Makes a random 160-bit secret and its otpauth://totp/ URI. With
--secret-file the secret goes to the file F (Base32, one line) and the tool
prints "uri: otpauth://totp/..." and the URI as a QR code drawn with
Unicode half blocks; without, it prints "secret: <Base32>" first. The URI
and the QR code hold the secret too: whoever sees them can make the codes.

Options:
)";

constexpr char kNewHelpEnd[] = R"(
Every file holding the secret is created new, readable and writable by its
owner only (mode 0600). A file or a link already at its path is refused
unless --force is given, which replaces it in one step; anything else (a
directory, a device) is always refused, as is, in a sticky folder open to
all (such as /tmp), a file or link of another user; F and FILE may not
name one file. Both files are put in place together or not at all. A run
that fails removes the files it created, and no others.

A build without libqrencode and libpng prints the secret and the URI with a
note that it has no QR codes (exit status 0); with --png it refuses at once
(exit status 2), before making a secret.

Exit status: 0 on success, 2 on a usage error or when a file or standard
output cannot be written (then no file is left behind).
)";

constexpr char kShowHelp[] = R"(usage: brevimo otp show --secret-file F --issuer I --account A
                        [--digits D] [--algorithm sha1|sha256|sha512]
                        [--period P | --hotp --counter N]
                        [--png FILE|-] [--force]

Shows the enrolment of the secret already in the file F (Base32, as 'otp
new' and 'otp import' write it) as 'otp new' shows it: "uri: otpauth://..."
and the URI as a QR code, or its PNG image. For a phone that was lost or
replaced: the new phone scans the same secret, and nothing else changes.
The URI and the QR code hold the secret: whoever sees them can make the
codes. The secret never goes on the command line.

Options:
)";

constexpr char kShowHelpEnd[] = R"(
The values must be those the codes are checked with ('brevimo otp code'
and 'verify' take the same options), or the phone makes other codes. The
PNG file is made as by 'otp new': new, mode 0600, refused when something is
at its path unless --force is given, and removed when the run fails.

Exit status: 0 on success, 2 on a usage error, a secret that cannot be
read or is too short, or when FILE or standard output cannot be written.
)";

constexpr char kImportHelp[] = R"(usage: brevimo otp import --secret-file F [--force]

Reads an otpauth://totp/ or otpauth://hotp/ key URI from one line of
standard input, as 'zbarimg --raw enrol.png' prints it (on a terminal it
asks for the URI without echo), writes its secret to the new file F (Base32,
one line), and prints what the URI says, one "name: value" line each:
issuer (when the URI names one), account, algorithm, digits, and period
(TOTP) or counter (HOTP), the options of 'brevimo otp code' for these
codes. The parameters that only decorate the app's entry, image, icon and
color, are ignored with a note on standard error. A URI with any other
unknown, a repeated or a bad parameter is refused, naming it (an unknown
one by its place only, since it may be the secret), as is a label or an
issuer that is not UTF-8 text free of control characters, and a secret
under 80 bits (one under 128 bits is taken with a warning).

Options:
)";

constexpr char kImportHelpEnd[] = R"(
Exit status: 0 on success, 2 on a usage error, a refused URI, or when F or
standard output cannot be written (then no file is left behind).
)";

constexpr OptionRule kIssuerOption{"issuer", true, '\0', "I",
                                   "who issues the code (the service), shown by the app"};
constexpr OptionRule kAccountOption{"account", true, '\0', "A", "whose code it is (the user)"};
constexpr OptionRule kPeriodOption{"period", true, '\0', "P",
                                   "seconds per step, 1 or more (default 30)"};
constexpr OptionRule kPngOption{"png", true, '\0', "FILE",
                                "write the QR code to the new file FILE as a PNG image;\n"
                                "'-' writes the PNG to standard output, alone"};

constexpr OptionRule kNewOptions[] = {
    kIssuerOption,
    kAccountOption,
    kDigitsOption,
    {"algorithm", true, '\0', "A",
     "HMAC hash, sha1, sha256 or sha512 (default sha1, the\n"
     "one every app takes)"},
    kPeriodOption,
    {"secret-file", true, '\0', "F",
     "write the secret to the new file F, for 'brevimo otp\n"
     "code' and 'verify'"},
    kPngOption,
    {"force", false, '\0', "", "replace a file or symbolic link already at F or FILE"},
};

constexpr OptionRule kShowOptions[] = {
    {"secret-file", true, '\0', "F",
     "the file holding the secret; a secret under 80 bits is\n"
     "refused, one under 128 bits taken with a warning"},
    kIssuerOption,
    kAccountOption,
    kDigitsOption,
    kAlgorithmOption,
    kPeriodOption,
    {"hotp", false, '\0', "", "counter-based codes: an otpauth://hotp/ URI"},
    {"counter", true, '\0', "N",
     "with --hotp, the next counter, 0 to\n"
     "18446744073709551615"},
    kPngOption,
    {"force", false, '\0', "", "replace a file or symbolic link already at FILE"},
};

constexpr OptionRule kImportOptions[] = {
    {"secret-file", true, '\0', "F", "the new file for the secret, made as by 'brevimo otp new'"},
    {"force", false, '\0', "", "replace a file or symbolic link already at F"},
};

constexpr int kPngPixelsPerModule = 8;
constexpr std::int64_t kMaxPeriod = std::numeric_limits<std::int64_t>::max();

// FinishOutput flushes standard output, then keeps |files|. Output that
// could not be written is a failed run: the files go, and main reports the
// output's failure.
ExitStatus FinishOutput(SecretFiles& files) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return ExitStatus::kBadInput;
  std::string error;
  if (!files.Keep(error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  return ExitStatus::kSuccess;
}

// PngTargetUsable refuses --png where it cannot work: in a build without QR
// codes, or to standard output on a terminal. Reported.
bool PngTargetUsable(const std::string* png_file) {
  if (png_file == nullptr) return true;
  if (!QrCodesSupported()) {
    ReportError("--png: this build has no QR code support (made without libqrencode and libpng)");
    return false;
  }
  if (*png_file == "-" && IsTerminal(stdout)) {
    ReportError("--png -: standard output is a terminal; send it to a file or a program");
    return false;
  }
  return true;
}

// Drawing is the QR code of a key URI, and its PNG when one was asked for.
struct Drawing {
  std::optional<QrCode> qr_code;
  std::optional<std::string> png;
};

// DrawUri makes the QR code of |uri| (none in a build without QR codes) and
// its PNG when |png| is set. Reported failures give nothing.
std::optional<Drawing> DrawUri(const std::string& uri, bool png) {
  Drawing drawing;
  if (QrCodesSupported()) {
    drawing.qr_code = EncodeQrCode(uri);
    if (!drawing.qr_code) {
      ReportError("the URI is too long for a QR code; use shorter --issuer and --account");
      return std::nullopt;
    }
  }
  if (png) {
    drawing.png = EncodePng(*drawing.qr_code, kPngPixelsPerModule);
    if (!drawing.png) {
      ReportError("the PNG image could not be made");
      return std::nullopt;
    }
  }
  return drawing;
}

// DrawKeyUri writes the key URI of |options| into |uri|, which the caller
// wipes, and makes its drawing (DrawUri). Reported failures give nothing.
std::optional<Drawing> DrawKeyUri(std::string_view name, const otp::KeyUriOptions& options,
                                  bool png, std::string& uri) {
  std::optional<std::string> made = otp::key_uri(options);
  if (!made) {
    UsageError(name, "these values make no valid key URI");
    return std::nullopt;
  }
  uri = std::move(*made);
  return DrawUri(uri, png);
}

// ShowEnrolment ends 'new' and 'show' alike: the PNG goes to its reserved
// file in |files|, or alone to standard output for "-"; otherwise |text|
// (the "uri:" line, and for 'new' without a file the secret) and the QR code
// are printed. Then the files are kept (FinishOutput).
ExitStatus ShowEnrolment(std::string& text, const Drawing& drawing, const std::string* png_file,
                         SecretFiles& files) {
  const WipeOnExit wipe_text(text);
  const bool png_to_output = png_file != nullptr && *png_file == "-";
  std::string error;
  if (png_file != nullptr && !png_to_output && !files.Write(*png_file, *drawing.png, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  if (png_to_output) {
    Print(*drawing.png);
  } else {
    Print(text);
    if (drawing.qr_code) {
      Print(DrawQrCode(*drawing.qr_code, EnableColour()));
    } else {
      ReportError(
          "this build has no QR code support (made without libqrencode and libpng): enter the "
          "secret or the URI in the authenticator by hand");
    }
  }
  return FinishOutput(files);
}

// ReadLabel reads --issuer and --account, both required: not empty, no
// ':' (the key URI's separator), text an app can show.
bool ReadLabel(const Options& options, std::string& issuer, std::string& account,
               std::string& error) {
  const std::string* issuer_value = options.Value("issuer");
  const std::string* account_value = options.Value("account");
  if (issuer_value == nullptr || issuer_value->empty() || account_value == nullptr ||
      account_value->empty()) {
    error = "--issuer and --account are required and not empty";
    return false;
  }
  if (issuer_value->find(':') != std::string::npos ||
      account_value->find(':') != std::string::npos) {
    error = "--issuer and --account may not hold ':', the key URI's separator";
    return false;
  }
  if (!otp::is_label_text(*issuer_value) || !otp::is_label_text(*account_value)) {
    error = "--issuer and --account must be UTF-8 text without control characters (apps show them)";
    return false;
  }
  issuer = *issuer_value;
  account = *account_value;
  return true;
}

// ReadKeyUriOptions reads what 'new' and 'show' put in the key URI beside
// the secret: the code's shape and the label. False, with |error| set, on
// a bad value.
bool ReadKeyUriOptions(const Options& options, otp::KeyUriOptions& uri_options,
                       std::string& error) {
  const std::optional<CodeShape> shape = ReadCodeShape(options, kMaxPeriod, error);
  if (!shape || !ReadLabel(options, uri_options.issuer, uri_options.account, error)) return false;
  uri_options.algorithm = shape->algorithm;
  uri_options.digits = shape->digits;
  uri_options.period = shape->period;
  return true;
}

ExitStatus RunNew(std::string_view name, const Options& options) {
  if (!options.operands().empty()) return RefuseOperands(name, options);
  std::string error;
  otp::KeyUriOptions uri_options;
  if (!ReadKeyUriOptions(options, uri_options, error)) return UsageError(name, error);
  const std::string* secret_file = options.Value("secret-file");
  const std::string* png_file = options.Value("png");
  const bool png_to_output = png_file != nullptr && *png_file == "-";
  if (!PngTargetUsable(png_file)) return ExitStatus::kBadInput;

  // The files are claimed before the secret exists, so that a clash costs
  // nothing; they are removed again unless the whole run succeeds.
  SecretFiles files(options.Has("force"));
  if (secret_file != nullptr && !files.Reserve(*secret_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  if (png_file != nullptr && !png_to_output && !files.Reserve(*png_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }

  uri_options.secret = otp::generate_secret();
  const WipeOnExit wipe_secret(uri_options.secret);
  if (uri_options.secret.empty()) {
    ReportError("the system's random source failed; no secret was made");
    return ExitStatus::kBadInput;
  }
  // Everything is made and written before anything is printed, so that a
  // failure shows no secret on the screen either.
  std::string uri;
  const WipeOnExit wipe_uri(uri);
  const std::optional<Drawing> drawing = DrawKeyUri(name, uri_options, png_file != nullptr, uri);
  if (!drawing) return ExitStatus::kBadInput;
  std::string secret_line = uri_options.secret + "\n";
  const WipeOnExit wipe_secret_line(secret_line);
  if (secret_file != nullptr && !files.Write(*secret_file, secret_line, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::string text;
  if (secret_file == nullptr) text += "secret: " + uri_options.secret + "\n";
  text += "uri: " + uri + "\n";
  return ShowEnrolment(text, *drawing, png_file, files);
}

ExitStatus RunShow(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the secret is read from --secret-file)");
  }
  std::string error;
  otp::KeyUriOptions uri_options;
  if (!ReadKeyUriOptions(options, uri_options, error)) return UsageError(name, error);
  if (options.Has("hotp") != options.Has("counter")) {
    return UsageError(
        name, options.Has("hotp") ? "--hotp needs --counter N" : "--counter goes with --hotp");
  }
  if (options.Has("hotp")) {
    if (options.Has("period")) {
      return UsageError(name, "--hotp codes count events, not time: --period does not go with it");
    }
    const std::optional<std::uint64_t> value = ReadCounter(*options.Value("counter"), error);
    if (!value) return UsageError(name, error);
    uri_options.type = otp::OtpType::kHotp;
    uri_options.counter = *value;
  }
  const std::string* secret_file = options.Value("secret-file");
  if (secret_file == nullptr) return UsageError(name, "--secret-file is required");
  const std::string* png_file = options.Value("png");
  if (!PngTargetUsable(png_file)) return ExitStatus::kBadInput;

  SecretFiles files(options.Has("force"));
  if (png_file != nullptr && *png_file != "-" && !files.Reserve(*png_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::optional<std::string> text = ReadSecretFile(*secret_file, error);
  if (!text) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  uri_options.secret = std::move(*text);
  const WipeOnExit wipe_secret(uri_options.secret);
  std::optional<std::vector<std::uint8_t>> bytes = otp::base32_decode(uri_options.secret);
  if (!bytes) {
    ReportError(*secret_file + ": not Base32 (letters A to Z, digits 2 to 7, spaces, '=' padding)");
    return ExitStatus::kBadInput;
  }
  const std::size_t length = bytes->size();
  Wipe(*bytes);
  if (!CheckSecretLength(length, *secret_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::string uri;
  const WipeOnExit wipe_uri(uri);
  const std::optional<Drawing> drawing = DrawKeyUri(name, uri_options, png_file != nullptr, uri);
  if (!drawing) return ExitStatus::kBadInput;
  std::string shown = "uri: " + uri + "\n";
  return ShowEnrolment(shown, *drawing, png_file, files);
}

ExitStatus RunImport(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the URI is read from standard input)");
  }
  std::string error;
  const std::string* secret_file = options.Value("secret-file");
  if (secret_file == nullptr) return UsageError(name, "--secret-file is required");

  std::optional<std::string> line = ReadLine("otpauth URI: ", error);
  if (!line) {
    ReportError("no URI: " + error);
    return ExitStatus::kBadInput;
  }
  const WipeOnExit wipe_line(*line);
  std::optional<otp::KeyUri> key = otp::parse_key_uri(*line, &error);
  if (!key) {
    ReportError("not a key URI this tool takes: " + error);
    return ExitStatus::kBadInput;
  }
  const WipeOnExit wipe_secret(key->secret);
  {
    std::optional<std::vector<std::uint8_t>> bytes = otp::base32_decode(key->secret);
    const std::size_t length = bytes ? bytes->size() : 0;
    if (bytes) Wipe(*bytes);
    if (!CheckSecretLength(length, "the URI", error)) {
      ReportError(error);
      return ExitStatus::kBadInput;
    }
  }
  for (const std::string& parameter : key->ignored_parameters) {
    ReportError("note: ignored the parameter '" + parameter +
                "', which only changes how an app shows the entry");
  }

  // The line written is a copy of the secret too.
  std::string secret_line = key->secret + "\n";
  const WipeOnExit wipe_secret_line(secret_line);
  SecretFiles files(options.Has("force"));
  if (!files.Reserve(*secret_file, error) || !files.Write(*secret_file, secret_line, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::string text = key->issuer.empty() ? std::string() : "issuer: " + key->issuer + "\n";
  text += "account: " + key->account + "\nalgorithm: " + otp::algorithm_name(key->algorithm) +
          "\ndigits: " + std::to_string(key->digits) + "\n";
  text += key->type == otp::OtpType::kTotp ? "period: " + std::to_string(key->period) + "\n"
                                           : "counter: " + std::to_string(key->counter) + "\n";
  Print(text);
  return FinishOutput(files);
}

}  // namespace

const Command kOtpNewCommand = {
    "brevimo otp new", kNewOptions, kNewHelp, {20}, kNewHelpEnd, RunNew,
};
const Command kOtpShowCommand = {
    "brevimo otp show", kShowOptions, kShowHelp, {20}, kShowHelpEnd, RunShow,
};
const Command kOtpImportCommand = {
    "brevimo otp import", kImportOptions, kImportHelp, {20}, kImportHelpEnd, RunImport,
};

}  // namespace brevimo_tool
