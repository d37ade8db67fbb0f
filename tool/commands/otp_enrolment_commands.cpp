// brevimo otp new|show|import: enrolment of standard one-time codes. A new
// random secret with its otpauth:// URI and QR code, the URI and QR code of
// a secret already kept, or the enrolments of a scanned URI or of an
// authenticator's export, each kept as an enrolment record (the key URI on
// one line) in a file that only its owner can read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brevimo/otp.h"
#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/output.h"
#include "tool/commands/commands.h"
#include "tool/common/wipe.h"
#include "tool/input/prompted_line.h"
#include "tool/otp/enrolment_record.h"
#include "tool/otp/migration_export.h"
#include "tool/otp/otp_options.h"
#include "tool/otp/record_name.h"
#include "tool/otp/secret_file.h"
#include "tool/qr/qr_code.h"
#include "tool/system/file_identity.h"
#include "tool/terminal/standard_streams.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;

// Text of 'new --help' up to its "Options:" heading. kNewOptions and kNewHelpEnd complete it in
// kOtpNewCommand.
constexpr char kNewHelp[] = R"(usage: brevimo otp new --issuer I --account A [--digits D]
                       [--algorithm sha1|sha256|sha512] [--period P]
                       [--secret-file F] [--png FILE|-] [--force]

Makes a random 160-bit secret and its otpauth://totp/ URI. With
--secret-file the enrolment record goes to the file F (the URI on one line:
'brevimo otp code', 'verify' and 'show' take every setting from it) and the
tool prints "uri: otpauth://totp/..." and the URI as a QR code drawn with
Unicode half blocks; without, it prints "secret: <Base32>" first. The URI
and the QR code hold the secret too: whoever sees them can make the codes.
They are printed once the files are in place.

Options:
)";

constexpr char kNewHelpEnd[] = R"(
Every file holding the secret is created new, readable and writable by its
owner only (mode 0600). A file or a link already at its path is refused
unless --force is given, which replaces it in one step; anything else (a
directory, a device) is always refused, as is, in a sticky folder open to
all (such as /tmp), a file or link of another user; F and FILE may not
name one file, and F may not be '-'. Both files are put in place together
or not at all. A run that fails removes the files it created, and no
others.

A build without libqrencode and libpng prints the secret and the URI with a
note that it has no QR codes (exit status 0); with --png it refuses at once
(exit status 2), before making a secret.

Exit status: 0 on success, 2 on a usage error or when a file or standard
output cannot be written (a file that cannot be written leaves no file
behind; output that cannot be written after the files are in place leaves
them, and 'brevimo otp show' shows the enrolment again).
)";

constexpr char kShowHelp[] = R"(usage: brevimo otp show --secret-file F [--issuer I] [--account A]
                        [--digits D] [--algorithm sha1|sha256|sha512]
                        [--period P | --hotp --counter N]
                        [--png FILE|-] [--record FILE|-] [--force]

Shows the enrolment of the secret already in the file F as 'otp new' shows
it: "uri: otpauth://..." and the URI as a QR code, or its PNG image. For a
phone that was lost or replaced: the new phone scans the same secret, and
nothing else changes. An enrolment record in F gives every setting: an
option may repeat what it says but not contradict it, except --counter,
the next HOTP counter. A bare secret (Base32) needs --issuer and --account,
and the options the codes are checked with. The URI and the QR code hold
the secret: whoever sees them can make the codes. The secret never goes on
the command line.

Options:
)";

constexpr char kShowHelpEnd[] = R"(
With a bare secret the values must be those the codes are checked with
('brevimo otp code' and 'verify' take the same options), or the phone makes
other codes; --record turns such a file into a record that keeps them. The
PNG and the record are made as by 'otp new': new, mode 0600, refused when
something is at their path unless --force is given, never the file F itself
(nor a link to it), and removed when the run fails.

Exit status: 0 on success, 2 on a usage error, a secret that cannot be
read or is too short, an option that contradicts the record, or when FILE
or standard output cannot be written.
)";

// The import help promises refusals that depend on parse_key_uri, DecodeMigrationUri and
// CheckSecretLength. RunImport itself only applies them in order.
constexpr char kImportHelp[] =
    R"(usage: brevimo otp import (--secret-file F | --secret-dir DIR) [--force]

Reads an otpauth://totp/ or otpauth://hotp/ key URI from one line of
standard input, as 'zbarimg --raw enrol.png' prints it, or the export of an
authenticator app, otpauth-migration://offline?data=... (several accounts
in one QR code); on a terminal it asks for it without echo. Each account is
kept as an enrolment record (the key URI on one line), from which 'brevimo
otp code', 'verify' and 'show' take every setting.

With --secret-file, the one account's record goes to the new file F, and
the tool prints what the URI says, one "name: value" line each: issuer
(when the URI names one), account, algorithm, digits, and period (TOTP) or
counter (HOTP). With --secret-dir, each account's record goes to a new file
in the folder DIR, named after its issuer and account ("<issuer>_<account>",
made safe for any file system), and the tool prints "record: DIR/NAME" for
each.

The parameters that only decorate the app's entry, image, icon, color and
lock, are ignored with a note on standard error. A URI with any other
unknown, a repeated or a bad parameter is refused, naming it (an unknown
one by its name only when that is a short lower-case word, else by its
place, since it may be the secret), as is a label or an issuer that is not
UTF-8 text free of control characters, and a secret under 80 bits (one
under 128 bits is taken with a warning). Exports have no period: their
codes are of 30 seconds.

Options:
)";

constexpr char kImportHelpEnd[] = R"(
Every record is created new, mode 0600, and all are put in place together
or none: a name already taken is refused (status 2) unless --force is
given, and then replaced, as by 'brevimo otp new'. F and DIR may not be
'-'.

Exit status: 0 on success, 2 on a usage error, a refused URI or export, or
when a record or standard output cannot be written (then no record is left
behind, unless the records were already in place).
)";

// Required for 'new' and for a bare secret in 'show'. ReadLabel checks both, and SettleShown
// compares them against a record.
constexpr OptionRule kIssuerOption{"issuer", true, '\0', "I",
                                   "who issues the code (the service), shown by the app"};
constexpr OptionRule kAccountOption{"account", true, '\0', "A", "whose code it is (the user)"};
// '-' sends the PNG to standard output alone. PngTargetUsable refuses this when standard output is
// a terminal, and Shown then prints only the PNG bytes.
constexpr OptionRule kPngOption{"png", true, '\0', "FILE",
                                "write the QR code to the new file FILE as a PNG image;\n"
                                "'-' writes the PNG to standard output, alone"};
// Only 'show' takes this option. '-' makes Shown print the record alone, and RunShow refuses it
// together with --png -.
constexpr OptionRule kRecordOption{"record", true, '\0', "FILE",
                                   "write the enrolment record to the new file FILE; '-'\n"
                                   "writes it to standard output, alone"};
// Only 'import' takes this. RunImport requires exactly one of this option and --secret-file.
constexpr OptionRule kSecretDirOption{"secret-dir", true, '\0', "DIR",
                                      "the folder for the records, one new file an account,\n"
                                      "named after its issuer and account"};
// Has empty help here; each command's table supplies wording that fits the files it writes.
constexpr OptionRule kForceOption{"force", false, '\0', "", ""};

// 'new' marks no option Required; ReadLabel enforces --issuer and --account instead, so their
// error message is its own.
constexpr OptionRule kNewOptions[] = {
    kIssuerOption,
    kAccountOption,
    kDigitsOption,
    WithHelp(kAlgorithmOption,
             "HMAC hash, sha1, sha256 or sha512 (default sha1, the\n"
             "one every app takes)"),
    kPeriodOption,
    WithHelp(kSecretFileOption,
             "write the enrolment record to the new file F, for\n"
             "'brevimo otp code', 'verify' and 'show'"),
    kPngOption,
    WithHelp(kForceOption, "replace a file or symbolic link already at F or FILE"),
};

// Only --secret-file is marked Required. --issuer and --account become required only for a bare
// secret, and SettleShown decides that.
constexpr OptionRule kShowOptions[] = {
    Required(WithHelp(kSecretFileOption,
                      "the enrolment record, or a file of the bare secret; a\n"
                      "secret under 80 bits is refused, one under 128 bits\n"
                      "taken with a warning")),
    WithHelp(kIssuerOption,
             "who issues the code (the service), shown by the app;\n"
             "required with a bare secret"),
    WithHelp(kAccountOption, "whose code it is (the user); required with a bare secret"),
    kDigitsOption,
    kAlgorithmOption,
    kPeriodOption,
    WithHelp(kHotpOption, "counter-based codes: an otpauth://hotp/ URI"),
    WithHelp(kCounterOption,
             "the next HOTP counter, 0 to 18446744073709551615 (a\n"
             "record's by default)"),
    kPngOption,
    kRecordOption,
    WithHelp(kForceOption, "replace a file or symbolic link already at FILE"),
};

// Neither option is marked Required, because RunImport needs exactly one of the two and checks
// that itself.
constexpr OptionRule kImportOptions[] = {
    WithHelp(kSecretFileOption,
             "the new file for the record of the one account, made as\n"
             "by 'brevimo otp new'"),
    kSecretDirOption,
    WithHelp(kForceOption, "replace a file or symbolic link already at a record's name"),
};

// The PNG scale passed to EncodePng: each QR module becomes a square 8 pixels wide.
constexpr int kPngPixelsPerModule = 8;
// 'new' and 'show' accept any positive int64 period, unlike the engine scheme of 'code' and
// 'verify', which is bounded to int32.
constexpr std::int64_t kMaxPeriod = std::numeric_limits<std::int64_t>::max();

// RefuseStandardOutput refuses "-" as a file that a secret is written to:
// elsewhere '-' means standard input, and a file named "-" is a trap.
bool RefuseStandardOutput(const char* option, const std::string* file, std::string& error) {
  // A null pointer means the option was not given, which passes. Only the exact text "-" is
  // refused.
  if (file == nullptr || *file != "-") return true;
  error = std::string(option) +
          " -: a secret is written to a file, never to '-' (standard input elsewhere); name "
          "the file";
  return false;
}

// KeepThenPrint puts |files| in place, then prints |text|: nothing that
// holds the secret is shown unless the files that keep it are there. When
// the output cannot be written after that, the files stay, and |kept|
// (when not empty) says where the enrolment is.
ExitStatus KeepThenPrint(SecretFiles& files, const std::string& text, const std::string& kept) {
  std::string error;
  // Keep puts every reserved file in place. If it fails, nothing has been printed yet, so no
  // secret has been shown.
  if (!files.Keep(error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  Print(text);
  // Print may buffer its output, so only a flush followed by ferror shows whether the secret
  // really reached standard output. A failure here still returns 2, although the files stay.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    // 'show' and 'import' pass an empty string, and then the failure gives no message of its own.
    if (!kept.empty()) {
      ReportError("standard output could not be written, but the files are in place: " + kept);
    }
    return ExitStatus::kBadInput;
  }
  return ExitStatus::kSuccess;
}

// PngTargetUsable refuses --png where it cannot work: in a build without QR
// codes, or to standard output on a terminal.
bool PngTargetUsable(const std::string* png_file, std::string& error) {
  // Without --png there is nothing to check.
  if (png_file == nullptr) return true;
  // Refusing here is what lets DrawUri dereference qr_code when a PNG is asked for. Both RunNew
  // and RunShow call this before DrawUri.
  if (!QrCodesSupported()) {
    error = "--png: this build has no QR code support (made without libqrencode and libpng)";
    return false;
  }
  if (*png_file == "-" && IsTerminal(stdout)) {
    error = "--png -: standard output is a terminal; send it to a file or a program";
    return false;
  }
  return true;
}

// Drawing is the QR code of a key URI, and its PNG when one was asked for.
struct Drawing {
  // Empty in a build without QR codes. Shown then prints the text with a note instead.
  std::optional<QrCode> qr_code;
  // Set only when --png was given, whether it goes to a file or to '-'.
  std::optional<std::string> png;
};

// DrawUri makes the QR code of |uri| (none in a build without QR codes) and
// its PNG when |png| is set.
std::optional<Drawing> DrawUri(const std::string& uri, bool png, std::string& error) {
  Drawing drawing;
  // In a build without QR support, no QR code is made and no error is reported; Shown reports that
  // later.
  if (QrCodesSupported()) {
    drawing.qr_code = EncodeQrCode(uri);
    // EncodeQrCode gives nothing for a URI too long for one code, and long labels are the part the
    // user controls.
    if (!drawing.qr_code) {
      error = "the URI is too long for a QR code; use shorter --issuer and --account";
      return std::nullopt;
    }
  }
  if (png) {
    // The precondition: PngTargetUsable has already refused --png in a build without QR codes, so
    // qr_code is set here.
    drawing.png = EncodePng(*drawing.qr_code, kPngPixelsPerModule);
    if (!drawing.png) {
      error = "the PNG image could not be made";
      return std::nullopt;
    }
  }
  return drawing;
}

// Shown is what 'new' and 'show' print once the files are in place: the
// PNG alone ("--png -"), the record alone ("--record -"), or |text| (the
// "uri:" line, and for 'new' without a file the secret) and the QR code.
std::string Shown(const std::string& text, const Drawing& drawing, bool png_to_output,
                  const std::string* record_to_output) {
  // The check order matters: a PNG for standard output wins, then a record for standard output,
  // and only otherwise the text and the QR code. RunShow refuses both '-' targets together.
  if (png_to_output) return *drawing.png;
  if (record_to_output != nullptr) return *record_to_output;
  // Without QR support the secret or URI is still printed, and the note goes to standard error.
  if (!drawing.qr_code) {
    ReportError(
        "this build has no QR code support (made without libqrencode and libpng): enter the "
        "secret or the URI in the authenticator by hand");
    return text;
  }
  // The QR code is drawn after the text lines, and EnableColour decides whether it is coloured.
  return text + DrawQrCode(*drawing.qr_code, EnableColour());
}

// ReadLabel reads --issuer and --account, both required: not empty, no
// ':' (the key URI's separator), text an app can show.
bool ReadLabel(const Options& options, std::string& issuer, std::string& account,
               std::string& error) {
  const std::string* issuer_value = options.Value(kIssuerOption);
  const std::string* account_value = options.Value(kAccountOption);
  // An empty value counts as missing, so --issuer "" is refused along with an absent option.
  if (issuer_value == nullptr || issuer_value->empty() || account_value == nullptr ||
      account_value->empty()) {
    error = "--issuer and --account are required and not empty";
    return false;
  }
  // A ':' would split the label "issuer:account" in the wrong place.
  if (issuer_value->find(':') != std::string::npos ||
      account_value->find(':') != std::string::npos) {
    error = "--issuer and --account may not hold ':', the key URI's separator";
    return false;
  }
  // is_label_text decides which text an app can show; the earlier checks only cover presence and
  // ':'.
  if (!otp::is_label_text(*issuer_value) || !otp::is_label_text(*account_value)) {
    error = "--issuer and --account must be UTF-8 text without control characters (apps show them)";
    return false;
  }
  // The outputs are assigned only on success, so a failure leaves them as they were.
  issuer = *issuer_value;
  account = *account_value;
  return true;
}

// Order: check the options, reserve the files, make the secret, build the URI and its drawing,
// write the files, then keep them and print. A failure before KeepThenPrint never puts a file in
// place.
ExitStatus RunNew(std::string_view name, const Options& options) {
  if (!options.operands().empty()) return RefuseOperands(name, options);
  std::string error;
  otp::KeyUriOptions uri_options;
  // Reads digits, algorithm and period with no upper bound on the period beyond int64.
  const std::optional<CodeShape> shape = ReadCodeShape(options, kMaxPeriod, error);
  if (!shape || !ReadLabel(options, uri_options.issuer, uri_options.account, error)) {
    return UsageError(name, error);
  }
  uri_options.algorithm = shape->algorithm;
  uri_options.digits = shape->digits;
  uri_options.period = shape->period;
  const std::string* secret_file = options.Value(kSecretFileOption);
  const std::string* png_file = options.Value(kPngOption);
  const bool png_to_output = png_file != nullptr && *png_file == "-";
  // This is a usage error (exit 2 via UsageError), whereas an unusable --png target goes through
  // InputError.
  if (!RefuseStandardOutput("--secret-file", secret_file, error)) return UsageError(name, error);
  if (!PngTargetUsable(png_file, error)) return InputError(error);

  // The files are claimed before the secret exists, so that a clash costs
  // nothing; they are removed again unless the whole run succeeds.
  SecretFiles files(options.Has(kForceOption));
  if (secret_file != nullptr && !files.Reserve(*secret_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  // A PNG for standard output is not a file, so it is never reserved or written.
  if (png_file != nullptr && !png_to_output && !files.Reserve(*png_file, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }

  // The secret is wiped on every return from here on, including the failure just below.
  uri_options.secret = otp::generate_secret();
  const WipeOnExit wipe_secret(uri_options.secret);
  // An empty secret is taken as the random source having failed.
  if (uri_options.secret.empty()) {
    ReportError("the system's random source failed; no secret was made");
    return ExitStatus::kBadInput;
  }
  std::optional<std::string> made = otp::key_uri(uri_options);
  // key_uri can still reject the label or shape, even after ReadLabel and ReadCodeShape.
  if (!made) return UsageError(name, "these values make no valid key URI");
  std::string uri = std::move(*made);
  const WipeOnExit wipe_uri(uri);
  // A PNG is made for '-' as well as for a file; Shown prints it in the '-' case.
  const std::optional<Drawing> drawing = DrawUri(uri, png_file != nullptr, error);
  if (!drawing) return InputError(error);
  // The record is the URI itself, on one line.
  std::string record = uri + "\n";
  const WipeOnExit wipe_record(record);
  if (secret_file != nullptr && !files.Write(*secret_file, record, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  if (png_file != nullptr && !png_to_output && !files.Write(*png_file, *drawing->png, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::string text;
  const WipeOnExit wipe_text(text);
  // Without --secret-file the secret is kept nowhere, so it is printed in Base32 for manual entry.
  if (secret_file == nullptr) text += "secret: " + uri_options.secret + "\n";
  text += "uri: " + uri + "\n";
  std::string shown = Shown(text, *drawing, png_to_output, nullptr);
  const WipeOnExit wipe_shown(shown);
  // Only when the record was written does the message point to 'show' for a later look.
  return KeepThenPrint(files, shown,
                       secret_file == nullptr ? std::string()
                                              : "'brevimo otp show --secret-file " + *secret_file +
                                                    "' shows the enrolment again");
}

// RefuseSecretFileAsOutput refuses an output |file| that is the secret file
// read, |identity|, under any name (a link, a hard link): writing it would
// replace the secret.
bool RefuseSecretFileAsOutput(const std::string& secret_file,
                              const std::optional<FileIdentity>& identity, const char* option,
                              const std::string* file, std::string& error) {
  // Nothing to check for an absent option, for '-', or when the secret file's identity is unknown.
  if (file == nullptr || *file == "-" || !identity) return true;
  const std::optional<FileIdentity> target = IdentityOfName(*file);
  // A target that does not exist yet has no identity, and a different file compares unequal, so
  // both pass. Comparing identities catches links and hard links that a name comparison would
  // miss.
  if (!target || !(*target == *identity)) return true;
  error = std::string(option) + " " + *file + ": that is the secret file " + secret_file +
          " itself; writing it would replace the secret";
  return false;
}

// SettleShown settles what 'show' shows from |given|, the options' values:
// the record's enrolment, where --issuer and --account must agree too, or
// the bare secret's with the options and a label from --issuer and
// --account. With a bare secret a failure is a usage error.
std::optional<otp::KeyUri> SettleShown(const Options& options, const GivenCode& given,
                                       const SecretFile& file, const std::string& secret_file,
                                       std::string& error) {
  // Settle applies the options to a record or a bare secret, just as 'code' does.
  std::optional<otp::KeyUri> settled = Settle(file, secret_file, given, error);
  if (!settled) return std::nullopt;
  // For a record, --issuer and --account may only repeat its label; they cannot rename it.
  if (file.record) {
    for (const auto& [rule, value] : {std::pair{&kIssuerOption, &settled->issuer},
                                      std::pair{&kAccountOption, &settled->account}}) {
      const std::string option(rule->name);
      const std::string* given_value = options.Value(*rule);
      // An option that is absent, or that equals the record's value, passes.
      if (given_value == nullptr || *given_value == *value) continue;
      error = secret_file + ": the record ";
      // The record may have no issuer. The message then says it names none, rather than quoting an
      // empty value.
      error += value->empty() ? "names no " + option : "has the " + option + " '" + *value + "'";
      error += "; --" + option + " '" + *given_value + "' contradicts it";
      // The caller's wipe guard only starts once an enrolment is returned, so the secret is wiped
      // here.
      Wipe(settled->secret);
      return std::nullopt;
    }
    return settled;
  }
  // A bare secret has no label, so both options are required and checked just as in 'new'.
  if (!ReadLabel(options, settled->issuer, settled->account, error)) {
    Wipe(settled->secret);
    return std::nullopt;
  }
  return settled;
}

// Shows an enrolment already on disk. It writes only the PNG or record files named, and never the
// secret file itself.
ExitStatus RunShow(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the secret is read from --secret-file)");
  }
  const std::string* secret_file = options.Value(kSecretFileOption);  // required
  const std::string* png_file = options.Value(kPngOption);
  const std::string* record_file = options.Value(kRecordOption);
  const bool png_to_output = png_file != nullptr && *png_file == "-";
  const bool record_to_output = record_file != nullptr && *record_file == "-";
  // Standard output can carry only one of the two, because Shown prints either one alone.
  if (png_to_output && record_to_output) {
    return UsageError(name, "--png - and --record - cannot both be standard output");
  }
  std::string error;
  if (!PngTargetUsable(png_file, error)) return InputError(error);

  // 'show' takes no --hex option, so a bare secret must be Base32.
  std::optional<SecretFile> file = ReadSecretFileOf(*secret_file, /*hex=*/false, error);
  if (!file) return InputError(error);
  const std::optional<GivenCode> given = ReadGivenCode(options, kMaxPeriod, error);
  if (!given) return UsageError(name, error);
  std::optional<otp::KeyUri> enrolment = SettleShown(options, *given, *file, *secret_file, error);
  // With a record, a failure is a contradiction with the file and counts as an input error. With a
  // bare secret it is a missing or bad option.
  if (!enrolment) return file->record ? InputError(error) : UsageError(name, error);
  const WipeOnExit wipe_secret(enrolment->secret);
  std::string warning;
  // Uses the decoded key's length in bytes. The check refuses a secret that is too short and
  // otherwise may only produce a warning.
  if (!CheckSecretLength(file->key.size(), *secret_file, error, warning)) return InputError(error);
  if (!warning.empty()) ReportError(warning);
  // Runs before any reservation, so that --force cannot replace the secret file under another
  // name.
  if (!RefuseSecretFileAsOutput(*secret_file, file->identity, "--png", png_file, error) ||
      !RefuseSecretFileAsOutput(*secret_file, file->identity, "--record", record_file, error)) {
    return InputError(error);
  }

  SecretFiles files(options.Has(kForceOption));
  // The same rule applies to both targets: '-' and absent targets are not files, so they are
  // skipped.
  for (const std::string* target : {png_file, record_file}) {
    if (target != nullptr && *target != "-" && !files.Reserve(*target, error)) {
      ReportError(error);
      return ExitStatus::kBadInput;
    }
  }
  // The URI is rebuilt from the settled enrolment, so a --counter or a filled-in setting shows up
  // in it.
  std::optional<std::string> made = RecordUri(*enrolment, error);
  if (!made) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::string uri = std::move(*made);
  const WipeOnExit wipe_uri(uri);
  const std::optional<Drawing> drawing = DrawUri(uri, png_file != nullptr, error);
  if (!drawing) return InputError(error);
  std::string record = uri + "\n";
  const WipeOnExit wipe_record(record);
  if (png_file != nullptr && !png_to_output && !files.Write(*png_file, *drawing->png, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  // The record written is the one printed for --record -, so a bare secret's options become part
  // of it.
  if (record_file != nullptr && !record_to_output && !files.Write(*record_file, record, error)) {
    ReportError(error);
    return ExitStatus::kBadInput;
  }
  std::string text = "uri: " + uri + "\n";
  const WipeOnExit wipe_text(text);
  std::string shown = Shown(text, *drawing, png_to_output, record_to_output ? &record : nullptr);
  const WipeOnExit wipe_shown(shown);
  // Empty, because the secret was already in F before this run.
  return KeepThenPrint(files, shown, "");
}

// Imported is the enrolments of one import, wiped when it ends.
struct Imported {
  std::vector<otp::KeyUri> keys;
  // true when the line was an export, which changes how Describe names accounts.
  bool from_export = false;
  ~Imported() {
    // Wipes every account's secret, whichever path leaves RunImport.
    for (otp::KeyUri& key : keys) Wipe(key.secret);
  }
};

// ReadImported reads the line of standard input into |imported|: one key
// URI, or an export of several.
bool ReadImported(Imported& imported, std::string& error) {
  // ReadLine prompts with this text, without echo on a terminal per the help, and fails with its
  // own reason in error.
  std::optional<std::string> line = ReadLine("otpauth URI: ", error);
  if (!line) {
    error = "no URI: " + error;
    return false;
  }
  // The line may hold one or more secrets, so it is wiped whichever way this returns.
  const WipeOnExit wipe_line(*line);
  // An export is recognised first; anything else must parse as a single key URI.
  if (IsMigrationUri(*line)) {
    std::optional<std::vector<otp::KeyUri>> keys = DecodeMigrationUri(*line, error);
    if (!keys) {
      error = "not an export this tool takes: " + error;
      return false;
    }
    // An export sets from_export, so later messages can say which account of it is meant.
    imported.keys = std::move(*keys);
    imported.from_export = true;
    return true;
  }
  std::optional<otp::KeyUri> key = otp::parse_key_uri(*line, &error);
  if (!key) {
    error = "not a key URI this tool takes: " + error;
    return false;
  }
  imported.keys.push_back(std::move(*key));
  return true;
}

// Describe names the |index|th account of |imported| in messages: "the
// URI", or "the 2nd account of the export (ACME:bob)".
std::string Describe(const Imported& imported, std::size_t index) {
  // A single URI has only one account, so no ordinal is needed.
  if (!imported.from_export) return "the URI";
  const otp::KeyUri& key = imported.keys[index];
  const std::size_t n = index + 1;
  // English ordinals: 11, 12 and 13 (and 111, 112…) take "th", despite their last digit. So 1
  // gives "1st", 2 gives "2nd", 11 gives "11th" and 22 gives "22nd".
  const char* suffix = n % 100 >= 11 && n % 100 <= 13 ? "th"
                                                      : (n % 10 == 1   ? "st"
                                                         : n % 10 == 2 ? "nd"
                                                         : n % 10 == 3 ? "rd"
                                                                       : "th");
  return "the " + std::to_string(n) + suffix + " account of the export (" +
         (key.issuer.empty() ? "" : key.issuer + ":") + key.account + ")";
}

// Details is what --secret-file prints of the one account.
std::string Details(const otp::KeyUri& key) {
  // The issuer line appears only when the URI names one; the other lines always appear.
  std::string text = key.issuer.empty() ? std::string() : "issuer: " + key.issuer + "\n";
  text += "account: " + key.account + "\nalgorithm: " + otp::algorithm_name(key.algorithm) +
          "\ndigits: " + std::to_string(key.digits) + "\n";
  // TOTP shows its period and HOTP its counter, never both.
  text += key.type == otp::OtpType::kTotp ? "period: " + std::to_string(key.period) + "\n"
                                          : "counter: " + std::to_string(key.counter) + "\n";
  return text;
}

// InFolder is the path of |file| in the folder |dir|.
std::string InFolder(const std::string& dir, const std::string& file) {
  // The precondition: dir is not empty. RunImport refuses an empty --secret-dir before this runs.
  const char last = dir.back();
  // A trailing separator is kept as it is, so "dir/" and "dir" both give "dir/NAME". Backslash
  // counts only on Windows.
  const bool separated = last == '/'
#if defined(_WIN32)
                         || last == '\\'
#endif
      ;
  return separated ? dir + file : dir + "/" + file;
}

// RecordPaths returns a record's path for each account, in |dir|, named
// after its issuer and account; a name that an earlier account of the same
// import took gets "-2", "-3" after it.
std::vector<std::string> RecordPaths(const std::string& dir, const Imported& imported) {
  std::vector<std::string> paths;
  for (const otp::KeyUri& key : imported.keys) {
    const std::string base = InFolder(dir, RecordName(key.issuer, key.account));
    std::string path = base;
    // Only names from this same import are compared; a file already on disk is handled by Reserve
    // and --force. Three accounts that all give "ACME_bob" become ACME_bob, ACME_bob-2 and
    // ACME_bob-3.
    for (int n = 2; std::find(paths.begin(), paths.end(), path) != paths.end(); ++n) {
      path = base + "-" + std::to_string(n);
    }
    paths.push_back(path);
  }
  return paths;
}

ExitStatus RunImport(std::string_view name, const Options& options) {
  if (!options.operands().empty()) {
    return RefuseOperands(name, options, " (the URI is read from standard input)");
  }
  const std::string* secret_file = options.Value(kSecretFileOption);
  const std::string* secret_dir = options.Value(kSecretDirOption);
  // True when both are absent or both are given; exactly one is needed.
  if ((secret_file == nullptr) == (secret_dir == nullptr)) {
    return UsageError(name, "give one of --secret-file F (one account) and --secret-dir DIR");
  }
  std::string error;
  if (!RefuseStandardOutput("--secret-file", secret_file, error) ||
      !RefuseStandardOutput("--secret-dir", secret_dir, error)) {
    return UsageError(name, error);
  }
  // An empty folder name would leave InFolder with no last character to look at.
  if (secret_dir != nullptr && secret_dir->empty()) {
    return UsageError(name, "--secret-dir: the folder's name is empty");
  }

  Imported imported;
  if (!ReadImported(imported, error)) return InputError(error);
  // Decorative parameters are reported for every account before any record is made.
  for (const otp::KeyUri& key : imported.keys) {
    for (const std::string& parameter : key.ignored_parameters) {
      ReportError("note: ignored the parameter '" + parameter +
                  "', which only changes how an app shows the entry");
    }
  }
  // Every account is checked before anything is written, so one short secret stops the whole
  // import.
  for (std::size_t i = 0; i < imported.keys.size(); ++i) {
    // A secret that does not decode counts as 0 bytes, and CheckSecretLength judges it like any
    // other short secret.
    std::optional<std::vector<std::uint8_t>> bytes = otp::base32_decode(imported.keys[i].secret);
    const std::size_t length = bytes ? bytes->size() : 0;
    if (bytes) Wipe(*bytes);
    std::string warning;
    if (!CheckSecretLength(length, Describe(imported, i), error, warning)) {
      return InputError(error);
    }
    if (!warning.empty()) ReportError(warning);
  }
  // --secret-file holds one record, so an export with several accounts needs --secret-dir.
  if (secret_file != nullptr && imported.keys.size() != 1) {
    ReportError("the export holds " + std::to_string(imported.keys.size()) +
                " accounts: --secret-dir DIR writes a record for each");
    return ExitStatus::kBadInput;
  }

  // paths has one entry per account, in the same order, so paths[i] belongs to imported.keys[i].
  const std::vector<std::string> paths = secret_file != nullptr
                                             ? std::vector<std::string>{*secret_file}
                                             : RecordPaths(*secret_dir, imported);
  SecretFiles files(options.Has(kForceOption));
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Each path is reserved just before its record is written. A failure at any account returns
    // before KeepThenPrint, so Keep is never reached for the earlier records.
    if (!files.Reserve(paths[i], error)) {
      ReportError(error);
      return ExitStatus::kBadInput;
    }
    std::optional<std::string> uri = RecordUri(imported.keys[i], error);
    if (!uri) {
      ReportError(Describe(imported, i) + ": " + error);
      return ExitStatus::kBadInput;
    }
    std::string record = *uri + "\n";
    // The URI and the record hold the secret, so each is wiped as soon as it is used rather than
    // when the function returns.
    Wipe(*uri);
    const bool written = files.Write(paths[i], record, error);
    Wipe(record);
    if (!written) {
      ReportError(error);
      return ExitStatus::kBadInput;
    }
    // With --secret-file the one account's settings are shown; with --secret-dir only where each
    // record went.
    text += secret_file != nullptr ? Details(imported.keys[i]) : "record: " + paths[i] + "\n";
  }
  // Records are put in place only after all of them are written, and only then is the summary
  // printed.
  return KeepThenPrint(files, text, "");
}

}  // namespace

const Command kOtpNewCommand = {
    "brevimo otp new", kNewOptions, kNewHelp, {20}, kNewHelpEnd, RunNew, {}, false, true,
};
const Command kOtpShowCommand = {
    "brevimo otp show", kShowOptions, kShowHelp, {20}, kShowHelpEnd, RunShow, {}, false, true,
};
const Command kOtpImportCommand = {
    "brevimo otp import",
    kImportOptions,
    kImportHelp,
    {20},
    kImportHelpEnd,
    RunImport,
    {},
    false,
    true,
};

}  // namespace brevimo_tool
