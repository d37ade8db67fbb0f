// Enrolment records: a secret file that keeps the whole enrolment, one line
// holding the otpauth:// key URI exactly as 'brevimo otp new' prints it
// (type, secret, issuer, account, algorithm, digits, and period or HOTP
// counter), so that 'otp code', 'verify' and 'show' take every setting
// from it. A file of bare Base32 (or hexadecimal, with --hex) still works,
// with the settings given as options.
#ifndef BREVIMO_TOOL_OTP_ENROLMENT_RECORD_H_
#define BREVIMO_TOOL_OTP_ENROLMENT_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"
#include "tool/otp/otp_options.h"
#include "tool/system/file_identity.h"

namespace brevimo_tool {

// IsRecordText tells whether a secret file's text is meant as a record: it
// starts with "otpauth:" (any letter case), which Base32 and hexadecimal
// never do.
bool IsRecordText(std::string_view text);

// ReadRecord reads a record's text, its line end already removed: one
// otpauth:// key URI (otp::parse_key_uri; the display-only parameters a
// hand-made record may carry are passed over). Fails, with |error| set to
// the reason, on more than one line or a URI parse_key_uri refuses.
std::optional<brevimo::otp::KeyUri> ReadRecord(std::string_view text, std::string& error);

// RecordUri returns the URI a record of |key| holds: otp::key_uri's, the
// URI 'otp new' prints, when |key| has an issuer and neither it nor the
// account holds ':'; otherwise the same form with the label the account
// alone (the issuer, if any, in its parameter) or, for an account holding
// ':', the issuer before it. An account that starts with a blank stands
// alone in the label, which keeps it. Nothing, with |error| set, when no
// URI could be read back as |key|: an account holding ':' without an
// issuer to put before it, a secret that is not Base32.
std::optional<std::string> RecordUri(const brevimo::otp::KeyUri& key, std::string& error);

// SecretFile is a secret file read for 'otp code', 'verify' or 'show'.
struct SecretFile {
  SecretFile() = default;
  SecretFile(SecretFile&&) = default;
  SecretFile& operator=(SecretFile&&) = default;
  SecretFile(const SecretFile&) = delete;
  SecretFile& operator=(const SecretFile&) = delete;
  ~SecretFile();

  std::optional<brevimo::otp::KeyUri> record;  // the enrolment, for a record
  std::vector<std::uint8_t> key;               // the secret's bytes
  std::optional<FileIdentity> identity;        // the file read, where it can be told
};

// ReadSecretFileOf reads the secret file |name| ("-": standard input): a
// record, or a bare secret in Base32, or with |hex| in hexadecimal. Fails,
// with |error| set to "<name>: <reason>", on a file that cannot be read, a
// record ReadRecord refuses, --hex with a record, or a secret that does not
// decode or is empty.
std::optional<SecretFile> ReadSecretFileOf(const std::string& name, bool hex, std::string& error);

// Settle returns the enrolment that |file|, read from |name|, and the
// options |given| describe together. For a record: the record's, where
// every option given must agree with it (status 2 otherwise, |error|
// naming both values), but --counter, which gives the HOTP counter in its
// place. For a bare secret: the options, with their defaults; HOTP needs
// --hotp and --counter together. Either way a period does not go with
// HOTP. Its secret is |file|'s in canonical Base32, which the caller wipes.
std::optional<brevimo::otp::KeyUri> Settle(const SecretFile& file, const std::string& name,
                                           const GivenCode& given, std::string& error);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_ENROLMENT_RECORD_H_
