// verify_session_token on arbitrary text, and create/verify round trips.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "engines/common/settings.h"
#include "fuzz_check.h"

using brevimo::SecureAuthEngine;
using brevimo::SessionPayload;

namespace {

// A payload still in this state means verification found nothing.
bool IsFresh(const SessionPayload& p) {
  return p.user_id.empty() && p.role.empty() && p.company_id.empty() && p.issued_at == 0 &&
         p.expires_at == 0 && !p.valid;
}

// ':' and '.' are treated here as separators: a field holding either must make the made token fail
// to verify.
bool SafeField(const std::string& field) {
  return field.find(':') == std::string::npos && field.find('.') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any text: whatever decodes must carry a signature that checks.
  const std::string token(reinterpret_cast<const char*>(data), size);
  const SessionPayload decoded = SecureAuthEngine::verify_session_token(token);
  if (!IsFresh(decoded)) {
    // Everything before the first '.' is signed; everything after it must be that signature.
    const auto dot = token.find('.');
    FUZZ_CHECK(dot != std::string::npos);
    // For "abc.def", the HMAC of "abc" under the session key must equal "def".
    FUZZ_CHECK(SecureAuthEngine::hmac_sha256(brevimo::settings::SessionSigningKey(),
                                             token.substr(0, dot)) == token.substr(dot + 1));
  }

  // A token made from the same bytes verifies with its fields, unless a field
  // holds a separator.
  FuzzedDataProvider input(data, size);
  // The provider reads the same bytes afresh, apart from the token text above.
  const std::string user = input.ConsumeRandomLengthString(64);
  const std::string role = input.ConsumeRandomLengthString(32);
  const std::string company = input.ConsumeRandomLengthString(64);
  // Negative lifetimes are included, to check that an expired token never verifies.
  const std::int64_t ttl = input.ConsumeIntegralInRange<std::int64_t>(-100000, 100000000);
  const std::string made = SecureAuthEngine::create_session_token(user, role, company, ttl);
  const SessionPayload round = SecureAuthEngine::verify_session_token(made);
  if (SafeField(user) && SafeField(role) && SafeField(company)) {
    FUZZ_CHECK(round.user_id == user && round.role == role && round.company_id == company);
    // Expiry minus issue time must equal ttl exactly.
    FUZZ_CHECK(round.expires_at - round.issued_at == ttl);
    // Only ttl of 2 or more is required valid; 0 and 1 go unchecked, as the clock may move between
    // create and verify.
    if (ttl >= 2) FUZZ_CHECK(round.valid);
    if (ttl < 0) FUZZ_CHECK(!round.valid);
  } else {
    // A field with a separator yields a payload left empty.
    FUZZ_CHECK(IsFresh(round));
  }
  return 0;
}
