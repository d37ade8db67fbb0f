// Standard one-time codes: HOTP (RFC 4226) and TOTP (RFC 6238), the Base32
// text (RFC 4648) their secrets travel in, random secrets and the otpauth://
// key URI that enrols a secret in an authenticator app, made and read back. These are the codes
// phones make; SecureAuthEngine's own six-digit scheme is a different one and
// stays beside them unchanged.
//
// Errors are values: bad input gives nullopt, false or "", never an
// exception. Every function may run on any number of threads at once.
#ifndef BREVIMO_OTP_H_
#define BREVIMO_OTP_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo {
namespace otp {

// OtpAlgorithm is the HMAC under a code: HMAC-SHA-1 (the RFC 4226 default,
// and what most apps expect), HMAC-SHA-256 or HMAC-SHA-512 (RFC 6238).
enum class OtpAlgorithm { kSha1, kSha256, kSha512 };

// base32_decode decodes Base32 text (RFC 4648, section 6). Upper and lower
// case are accepted and spaces ignored. '=' padding is optional, but when
// present it must complete the last group of eight characters and nothing
// but spaces may follow it. Unused low bits of the last character are
// ignored. Returns nullopt for any other character, for misplaced padding,
// or for a length no encoding has (1, 3 or 6 characters past a group of 8).
std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text);

// base32_encode returns the Base32 text of |length| bytes at |data|: upper
// case, no padding. |data| may be null when |length| is 0.
std::string base32_encode(const std::uint8_t* data, std::size_t length);

// hotp_code returns the HOTP code (RFC 4226, section 5.3) of |counter| under
// |key|: dynamic truncation of the HMAC, |digits| decimal digits with leading
// zeros. Returns nullopt when |digits| is outside 6 to 8.
std::optional<std::string> hotp_code(const std::vector<std::uint8_t>& key, std::uint64_t counter,
                                     int digits, OtpAlgorithm algorithm);

// totp_code returns the TOTP code (RFC 6238, section 4) at |unix_time|: the
// HOTP code of step floor(unix_time / period), with T0 = 0. Returns nullopt
// when |period| is below 1, |digits| outside 6 to 8, or |unix_time| is
// negative (before T0 there is no step).
std::optional<std::string> totp_code(const std::vector<std::uint8_t>& key, std::int64_t unix_time,
                                     std::int64_t period, int digits, OtpAlgorithm algorithm);

// verify_totp_code tells whether |code| is the TOTP code of a step within
// |window| steps either side of the step of |unix_time|. Steps before T0 or
// after the last one totp_code can reach are not counted. Every step of the
// window is computed and compared in constant time, with no early exit, so
// the cost is 2 * |window| + 1 HMACs whatever the answer. Returns false for
// a negative window and for the parameters totp_code refuses (except the
// time); a code of the wrong length is refused at once.
bool verify_totp_code(const std::vector<std::uint8_t>& key, std::string_view code,
                      std::int64_t unix_time, std::int64_t period, std::int32_t window, int digits,
                      OtpAlgorithm algorithm);

// totp_counter returns the RFC 6238 step counter of |unix_time| with T0 =
// |start|: floor((unix_time - start) / period). Returns nullopt when |period|
// is below 1 or |unix_time| is before |start|. Every pair of 64-bit times
// has its counter; nothing overflows.
std::optional<std::uint64_t> totp_counter(std::int64_t unix_time, std::int64_t start,
                                          std::int64_t period);

// find_totp_code returns the offset, from -|window| to +|window|, of the
// step around the step of |unix_time| (counted from T0 = |start|) whose TOTP
// code is |code|: 0 for the step of |unix_time| itself, -1 for the one
// before. When several match, the one nearest to |unix_time| wins, the
// earlier on a tie. Steps before T0 or after the last one a 64-bit time
// reaches are not counted. Like verify_totp_code, every step of the window
// is computed and compared in constant time, with no early exit. Returns
// nullopt when none matches, for a negative window, a period below 1,
// digits outside 6 to 8, and at once for a code of the wrong length.
std::optional<std::int64_t> find_totp_code(const std::vector<std::uint8_t>& key,
                                           std::string_view code, std::int64_t unix_time,
                                           std::int64_t start, std::int64_t period,
                                           std::int32_t window, int digits, OtpAlgorithm algorithm);

// find_hotp_code returns the counter, from |counter| to |counter| +
// |look_ahead| (RFC 4226, section 7.2), whose HOTP code is |code|, the
// lowest when several match; a caller stores the next counter after it.
// Counters past 2^64 - 1 are not counted. Every counter is computed and
// compared in constant time, with no early exit. Returns nullopt when none
// matches, for a negative look-ahead, digits outside 6 to 8, and at once for
// a code of the wrong length.
std::optional<std::uint64_t> find_hotp_code(const std::vector<std::uint8_t>& key,
                                            std::string_view code, std::uint64_t counter,
                                            std::int32_t look_ahead, int digits,
                                            OtpAlgorithm algorithm);

// generate_secret returns |bytes| random bytes (default 20, 160 bits, the
// length RFC 4226 recommends) from the operating system's random source, as
// Base32. Returns "" when |bytes| is 0 or above 1024, or when the random
// source fails.
std::string generate_secret(std::size_t bytes = 20);

// OtpType is the kind of code a key URI enrols: time-based or counter-based.
enum class OtpType { kTotp, kHotp };

// is_label_text tells whether |text| may stand in a key URI's label or
// issuer, which apps and terminals show: UTF-8 (RFC 3629: no overlong form,
// no surrogate, nothing above U+10FFFF) free of control characters, C0, DEL
// and C1 (U+0080 to U+009F, which 8-bit terminals obey as controls).
bool is_label_text(std::string_view text);

// KeyUriOptions describes one enrolment.
struct KeyUriOptions {
  std::string issuer;   // who the code is for, e.g. the company; no ':'
  std::string account;  // the user's name at the issuer; no ':'
  std::string secret;   // Base32, as base32_decode accepts it
  OtpAlgorithm algorithm = OtpAlgorithm::kSha1;
  int digits = 6;
  std::int64_t period = 30;  // TOTP only
  OtpType type = OtpType::kTotp;
  std::uint64_t counter = 0;  // HOTP only: the next counter
};

// key_uri returns the otpauth://totp/ URI an authenticator app scans to
// enrol the secret: the label "Issuer:Account", then the parameters secret
// (canonical Base32: upper case, no spaces or padding), issuer, algorithm
// (SHA1, SHA256 or SHA512), digits and period; for kHotp an
// otpauth://hotp/ URI with counter in place of period. The issuer and the account are
// percent-encoded per RFC 3986 (every byte outside the unreserved set,
// spaces as %20). Returns nullopt for an empty issuer or account, a ':' in
// either, either not is_label_text, a secret that is not Base32 or is empty, digits outside 6 to 8
// or a period below 1.
std::optional<std::string> key_uri(const KeyUriOptions& options);

// KeyUri is an enrolment read back from its otpauth:// URI.
struct KeyUri {
  OtpType type = OtpType::kTotp;
  std::string issuer;   // "" when the URI names none
  std::string account;  // never empty
  std::string secret;   // canonical Base32: upper case, no spaces or padding
  OtpAlgorithm algorithm = OtpAlgorithm::kSha1;
  int digits = 6;
  std::int64_t period = 30;   // TOTP only
  std::uint64_t counter = 0;  // HOTP only: the next counter
  // The display-only parameters the URI carried and parse_key_uri ignored
  // (image, icon, color, lock), each named once, in the order first met.
  std::vector<std::string> ignored_parameters;
};

// parse_key_uri reads an otpauth://totp/ or otpauth://hotp/ key URI, as
// authenticator apps scan them: the label "Issuer:Account" or "Account"
// (percent-encoded, RFC 3986), then the parameters secret (Base32, required),
// issuer (equal to the label's issuer when both are given), algorithm (SHA1,
// SHA256 or SHA512; default SHA1), digits (6 to 8; default 6), and period
// (TOTP, 1 or more; default 30) or counter (HOTP, required, 0 to 2^64 - 1).
// The display-only parameters apps add, image, icon, color and lock (a
// picture or a colour for the entry, or whether the app asks to unlock it;
// never a part of the code), are ignored and listed in |ignored_parameters|. The label and the
// issuer must decode to UTF-8 text without control characters (C0, DEL or C1). Returns nullopt for
// anything else, with |error|, when not null, set to the reason, naming the parameter: a repeated,
// empty or bad parameter, an unknown one (by its position, and by its name only when that is a
// short word of lower-case letters: another name may be a secret pasted without "secret="; its
// value never), a bad percent escape, a label or issuer that is not such text, or a URI that is not
// an otpauth:// key URI. No reason ever holds the secret.
std::optional<KeyUri> parse_key_uri(std::string_view uri, std::string* error);

// algorithm_name returns "SHA1", "SHA256" or "SHA512", as the key URI
// writes it.
const char* algorithm_name(OtpAlgorithm algorithm);

// parse_algorithm reads "sha1", "sha256" or "sha512" in any letter case;
// nullopt for anything else.
std::optional<OtpAlgorithm> parse_algorithm(std::string_view name);

}  // namespace otp
}  // namespace brevimo

#endif  // BREVIMO_OTP_H_
