// brevimo otp new|import: enrolment of standard one-time codes. A new
// random secret with its otpauth:// URI and QR code, or the secret of a
// scanned URI, kept in a file that only its owner can read.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "command_line.h"
#include "commands.h"
#include "input.h"
#include "otp_options.h"
#include "output.h"
#include "platform.h"
#include "qr_code.h"
#include "secret_file.h"
#include "wipe.h"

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
  --issuer I        who issues the code (the service), shown by the app
  --account A       whose code it is (the user)
  --digits D        digits per code, 6 to 8 (default 6)
  --algorithm A     HMAC hash, sha1, sha256 or sha512 (default sha1, the
                    one every app takes)
  --period P        seconds per step, 1 or more (default 30)
  --secret-file F   write the secret to the new file F, for 'brevimo otp
                    code' and 'verify'
  --png FILE        write the QR code to the new file FILE as a PNG image;
                    '-' writes the PNG to standard output, alone
  --force           replace a file or symbolic link already at F or FILE
  -h, --help        show this help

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

constexpr char kImportHelp[] = R"(usage: brevimo otp import --secret-file F [--force]

Reads an otpauth://totp/ or otpauth://hotp/ key URI from one line of
standard input, as 'zbarimg --raw enrol.png' prints it (on a terminal it
asks for the URI without echo), writes its secret to the new file F (Base32,
one line), and prints what the URI says, one "name: value" line each:
issuer, account, algorithm, digits, and period (TOTP) or counter (HOTP),
the options of 'brevimo otp code' for these codes. A URI with an unknown,
repeated or bad parameter is refused, naming it.

Options:
  --secret-file F   the new file for the secret, made as by 'brevimo otp new'
  --force           replace a file or symbolic link already at F
  -h, --help        show this help

Exit status: 0 on success, 2 on a usage error, a refused URI, or when F or
standard output cannot be written (then no file is left behind).
)";

constexpr int kPngPixelsPerModule = 8;
constexpr std::int64_t kMaxPeriod = std::numeric_limits<std::int64_t>::max();

// FinishOutput flushes standard output, then keeps |files|. Output that
// could not be written is a failed run: the files go, and main reports the
// output's failure.
ExitStatus FinishOutput(SecretFiles& files) {
  // Both the flush result and the stream's error flag are checked, because an earlier Print may
  // have failed and set the flag even when this last flush succeeds; returning here skips Keep, so
  // the files are not kept.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return ExitStatus::kBadInput;
  std::string error;
  // Keeping can fail on its own, after all output went out; that is reported as its own error with
  // the same exit status.
  if (!files.Keep(error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  return ExitStatus::kSuccess;
}

}  // namespace

// Runs in a fixed order: help, options, checks that need no secret, claiming the files, making the
// secret and URI, encoding the QR code and PNG, writing the files, printing, and only then keeping
// the files. Every early return comes before anything is printed.
ExitStatus RunOtpNew(const Arguments& args) {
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
                                                       kSecretFileOption,
                                                       {"png", true},
                                                       kForceOption},
                                                      error);
  // A parse failure leaves its message in |error|, and UsageError adds the command name to it.
  if (!options) return UsageError(kCommand, error);
  // Only the first stray operand is named in the message, even when several were given.
  if (!options->operands().empty()) {
    return UsageError(kCommand, "unexpected argument '" + options->operands().front() + "'");
  }
  // Options left out take CodeShape's defaults (6 digits, sha1, 30 seconds); kMaxPeriod lets any
  // period from 1 upward through.
  const std::optional<CodeShape> shape = ReadCodeShape(*options, kMaxPeriod, error);
  if (!shape) return UsageError(kCommand, error);
  const std::string* issuer = options->Value("issuer");
  const std::string* account = options->Value("account");
  // Value returns null for an option not given; an empty value is refused too, so both parts of
  // the label always hold text.
  if (issuer == nullptr || issuer->empty() || account == nullptr || account->empty()) {
    return UsageError(kCommand, "--issuer and --account are required and not empty");
  }
  // In the key URI's label the issuer and account are joined by ':', so issuer "a:b" with account
  // "c" could not be told apart from issuer "a" with account "b:c".
  if (issuer->find(':') != std::string::npos || account->find(':') != std::string::npos) {
    return UsageError(kCommand, "--issuer and --account may not hold ':', the key URI's separator");
  }
  const std::string* secret_file = options->Value("secret-file");
  const std::string* png_file = options->Value("png");
  // "-" sends the PNG to standard output; it is then never reserved as a file, and the text and
  // terminal QR code are left out.
  const bool png_to_output = png_file != nullptr && *png_file == "-";
  // This is checked before any file is claimed or any secret is made, so refusing leaves nothing
  // behind.
  if (png_file != nullptr && !QrCodesSupported()) {
    ReportError("--png: this build has no QR code support (made without libqrencode and libpng)");
    return ExitStatus::kBadInput;
  }
  // A binary PNG is refused on a terminal.
  if (png_to_output && IsTerminal(stdout)) {
    ReportError("--png -: standard output is a terminal; send it to a file or a program");
    return ExitStatus::kBadInput;
  }

  // The files are claimed before the secret exists, so that a clash costs
  // nothing; they are removed again unless the whole run succeeds.
  SecretFiles files(options->Has("force"));
  // Reserve refuses a clash (an existing path without --force, or the other file's path) and sets
  // |error|.
  if (secret_file != nullptr && !files.Reserve(*secret_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  // The PNG path is reserved only when it names a file, not "-".
  if (png_file != nullptr && !png_to_output && !files.Reserve(*png_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }

  otp::KeyUriOptions uri_options;
  uri_options.issuer = *issuer;
  uri_options.account = *account;
  uri_options.algorithm = shape->algorithm;
  uri_options.digits = shape->digits;
  uri_options.period = shape->period;
  // generate_secret yields its secret as text; an empty result means the random source failed, as
  // the check below takes it.
  uri_options.secret = otp::generate_secret();
  // The guard is set up before the empty check, so every return from here on wipes the secret.
  const WipeOnExit wipe_secret(uri_options.secret);
  if (uri_options.secret.empty()) {
    ReportError("the system's random source failed; no secret was made");
    return ExitStatus::kBadInput;
  }
  // key_uri returns nothing when the values make no valid URI; this is reported as a usage error.
  std::optional<std::string> uri = otp::key_uri(uri_options);
  if (!uri) return UsageError(kCommand, "these values make no valid key URI");
  // The URI holds the secret, so it is wiped on every return as well.
  const WipeOnExit wipe_uri(*uri);

  // Everything is made and written before anything is printed, so that a
  // failure shows no secret on the screen either.
  std::optional<QrCode> qr_code;
  // Without QR support qr_code stays empty; the text output below then prints a note in place of
  // the drawing.
  if (QrCodesSupported()) {
    qr_code = EncodeQrCode(*uri);
    if (!qr_code) {
      ReportError("the URI is too long for a QR code; use shorter --issuer and --account");
      return ExitStatus::kBadInput;
    }
  }
  std::optional<std::string> png;
  if (png_file != nullptr) {
    // Dereferencing qr_code is sound here: a PNG path passed the QrCodesSupported check above, so
    // the QR code was made or the run already returned.
    png = EncodePng(*qr_code, kPngPixelsPerModule);
    if (!png) {
      ReportError("the PNG image could not be made");
      return ExitStatus::kBadInput;
    }
  }
  // The file line is one more copy of the secret and gets its own wipe guard.
  std::string secret_line = uri_options.secret + "\n";
  const WipeOnExit wipe_secret_line(secret_line);
  // The secret file is written before the PNG; if the PNG write fails, the run returns before
  // Keep, so neither file is kept.
  if (secret_file != nullptr && !files.Write(*secret_file, secret_line, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  if (png_file != nullptr && !png_to_output && !files.Write(*png_file, *png, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }

  // A PNG sent to standard output is printed alone, so a program that reads the stream gets only
  // the image bytes.
  if (png_to_output) {
    Print(*png);
  } else {
    std::string text;
    // The secret is shown on its own line only when it was not written to a file; the URI holds it
    // in either case.
    if (secret_file == nullptr) text += "secret: " + uri_options.secret + "\n";
    text += "uri: " + *uri + "\n";
    Print(text);
    // The printed text holds the URI and perhaps the secret, so it is wiped once printed.
    Wipe(text);
    if (qr_code) {
      // DrawQrCode draws with Unicode half blocks, in colour when EnableColour allows it.
      Print(DrawQrCode(*qr_code, EnableColour()));
    } else {
      // The note goes through ReportError, but the run still goes on to succeed with exit status
      // 0.
      ReportError(
          "this build has no QR code support (made without libqrencode and libpng): enter the "
          "secret or the URI in the authenticator by hand");
    }
  }
  // Standard output is checked for write errors before the files are kept.
  return FinishOutput(files);
}

// Reads one key URI, parses it, writes its secret to a new file, and prints the URI's other
// fields; the secret is never printed.
ExitStatus RunOtpImport(const Arguments& args) {
  constexpr char kCommand[] = "brevimo otp import";
  if (WantsHelp(args)) {
    Print(kImportHelp);
    return ExitStatus::kSuccess;
  }
  std::string error;
  const std::optional<Options> options =
      ParseOptions(args, {kSecretFileOption, kForceOption}, error);
  if (!options) return UsageError(kCommand, error);
  if (!options->operands().empty()) {
    // The hint covers anyone who passes the URI as an argument, where it would not be read.
    return UsageError(kCommand, "unexpected argument '" + options->operands().front() +
                                    "' (the URI is read from standard input)");
  }
  const std::string* secret_file = options->Value("secret-file");
  // Import has no output mode without a file, so --secret-file is required.
  if (secret_file == nullptr) return UsageError(kCommand, "--secret-file is required");

  // ReadLine shows the prompt; going by the help text, it reads without echo when on a terminal,
  // and it sets |error| when no line comes.
  std::optional<std::string> line = ReadLine("otpauth URI: ", error);
  if (!line) {
    ReportError("no URI: " + error);
    return ExitStatus::kBadInput;
  }
  // The raw line holds the secret in its query, so it is wiped on every return.
  const WipeOnExit wipe_line(*line);
  // parse_key_uri sets |error| to name the unknown, repeated or bad parameter.
  std::optional<otp::KeyUri> key = otp::parse_key_uri(*line, &error);
  if (!key) {
    ReportError("not a key URI this tool takes: " + error);
    return ExitStatus::kBadInput;
  }
  // The parsed secret is a separate copy from the line and needs its own wipe.
  const WipeOnExit wipe_secret(key->secret);

  // The line written is a copy of the secret too.
  std::string secret_line = key->secret + "\n";
  const WipeOnExit wipe_secret_line(secret_line);
  SecretFiles files(options->Has("force"));
  // Write runs only if Reserve succeeded, so a refused path leaves no file written.
  if (!files.Reserve(*secret_file, error) || !files.Write(*secret_file, secret_line, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  // The printed text holds no secret, only the fields that 'brevimo otp code' takes as options, so
  // it is not wiped.
  std::string text = "issuer: " + key->issuer + "\naccount: " + key->account +
                     "\nalgorithm: " + otp::algorithm_name(key->algorithm) +
                     "\ndigits: " + std::to_string(key->digits) + "\n";
  // TOTP keys print their period and HOTP keys their counter, never both.
  text += key->type == otp::OtpType::kTotp ? "period: " + std::to_string(key->period) + "\n"
                                           : "counter: " + std::to_string(key->counter) + "\n";
  Print(text);
  return FinishOutput(files);
}

}  // namespace brevimo_tool
