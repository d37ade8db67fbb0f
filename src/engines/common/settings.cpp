/*
 * Reads engine settings from environment variables on every call, falling back to built-in
 * defaults when a variable is unset or empty.
 */
#include "engines/common/settings.h"

#include <cstdlib>

namespace brevimo {
namespace settings {
namespace {

// Built-in defaults, used only when the environment does not name a value.
constexpr char kDefaultSessionSigningKey[] = "veltaro_brevimo_session_signing_2026";
constexpr char kDefaultTotpSecret[] = "VELTAROBREVIMO27";

// An empty value counts as unset, so setting a variable to "" selects the fallback.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return value;
}

}  // namespace

std::string SessionSigningKey() {
  return FromEnvironment("BREVIMO_SESSION_SIGNING_KEY", kDefaultSessionSigningKey);
}

// Repeats FromEnvironment's unset-or-empty test, so its answer matches what SessionSigningKey
// returns.
bool SessionSigningKeyIsDefault() {
  const char* value = std::getenv("BREVIMO_SESSION_SIGNING_KEY");
  return value == nullptr || *value == '\0';
}

std::string TotpSecret() { return FromEnvironment("BREVIMO_TOTP_SECRET", kDefaultTotpSecret); }

// Unset and empty both give "".
std::string RequestedSha256Path() { return FromEnvironment("BREVIMO_SHA256_PATH", ""); }

}  // namespace settings
}  // namespace brevimo
