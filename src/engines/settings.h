// Settings of the engines that come from the environment. Each is read on
// every call, so a setting changed by the process takes effect at once.
// Secrets read here are never logged or printed.
#ifndef BREVIMO_ENGINES_SETTINGS_H_
#define BREVIMO_ENGINES_SETTINGS_H_

#include <string>

namespace brevimo {
namespace settings {

// SessionSigningKey is the HMAC key of session tokens:
// BREVIMO_SESSION_SIGNING_KEY when set and non-empty, else the built-in
// default (36 ASCII characters, shorter than the HMAC block).
std::string SessionSigningKey();

// TotpSecret is the one-time-code secret: BREVIMO_TOTP_SECRET when set and
// non-empty, else the built-in default (16 Base32 characters).
std::string TotpSecret();

}  // namespace settings
}  // namespace brevimo

#endif  // BREVIMO_ENGINES_SETTINGS_H_
