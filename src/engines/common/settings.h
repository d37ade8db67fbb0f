// Settings of the engines that come from the environment. Each is read on
// every call, so a setting changed by the process takes effect at once.
// Secrets read here are never logged or printed.
#ifndef BREVIMO_ENGINES_COMMON_SETTINGS_H_
#define BREVIMO_ENGINES_COMMON_SETTINGS_H_

#include <string>

namespace brevimo {
namespace settings {

// SessionSigningKey is the HMAC key of session tokens:
// BREVIMO_SESSION_SIGNING_KEY when set and non-empty, else the built-in
// default (36 ASCII characters, shorter than the HMAC block).
std::string SessionSigningKey();

// SessionSigningKeyIsDefault tells whether SessionSigningKey is the built-in
// default: BREVIMO_SESSION_SIGNING_KEY unset or empty.
bool SessionSigningKeyIsDefault();

// TotpSecret is the one-time-code secret: BREVIMO_TOTP_SECRET when set and
// non-empty, else the built-in default (16 Base32 characters).
std::string TotpSecret();

// RequestedSha256Path is BREVIMO_SHA256_PATH, the SHA-256 compression path
// asked for ("portable", "sha-extensions", "x86-simd", "x86-avx512" or
// "armv8"; for diagnosis and benchmarks), or "" when unset. The hash
// dispatch reads it once, at the first hash, for one message and for many,
// and ignores a name that is unknown or unavailable here.
std::string RequestedSha256Path();

}  // namespace settings
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_SETTINGS_H_
