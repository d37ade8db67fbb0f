// Beginning, judging and ending the login session.
#include "client/session/session_keeper.h"

#include <cstdint>
#include <utility>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "client/common/clock.h"
#include "client/session/roles.h"

namespace Veltaro {
namespace {

// Sessions last eight hours.
constexpr std::int64_t kSessionLifetimeSeconds = std::int64_t{8} * 60 * 60;

}  // namespace

// An empty clock is replaced by SecondsSinceEpoch, so clock_ is never empty and Begin and
// TokenHolds can always call it.
SessionKeeper::SessionKeeper(SessionClock clock)
    : clock_(clock ? std::move(clock) : SessionClock(SecondsSinceEpoch)) {}

// Compares the stored fields only: a session whose token has expired still passes here, and only
// TokenHolds catches that.
bool SessionKeeper::IsAuthenticatedAs(const std::string& company_id, const std::string& user_id,
                                      UserRole role) const {
  return session_.is_authenticated && session_.company_id == company_id &&
         session_.user_id == user_id && session_.role == role;
}

void SessionKeeper::Begin(const std::string& company_id, const std::string& user_id,
                          UserRole role) {
  session_.company_id = company_id;
  session_.user_id = user_id;
  session_.role = role;
  // Begin overwrites any earlier session's identity; estate_id is left untouched.
  session_.display_name = DisplayNameFor(role);
  // The token is signed over RoleText(role), which TokenHolds compares later. It is issued at the
  // clock's current reading with a lifetime of 28800 seconds.
  session_.session_token = brevimo::SecureAuthEngine::create_session_token(
      user_id, RoleText(role), company_id, kSessionLifetimeSeconds, clock_());
  // Set only after the token exists, so an authenticated session always has a token.
  session_.is_authenticated = true;
}

bool SessionKeeper::TokenHolds() const {
  // Judged by the same clock_ that signed it, so a test clock moved past the lifetime makes the
  // token fail.
  const brevimo::SessionTokenCheck check =
      brevimo::SecureAuthEngine::check_session_token(session_.session_token, clock_());
  const brevimo::SessionPayload& payload = check.payload;
  // A valid signature is not enough: a token issued for another user, role or company is refused.
  return check.verdict == brevimo::SessionTokenVerdict::kValid &&
         payload.user_id == session_.user_id && payload.role == RoleText(session_.role) &&
         payload.company_id == session_.company_id;
}

void SessionKeeper::End() {
  session_.is_authenticated = false;
  // Wiped before clear, because clear leaves the characters in the string's buffer.
  brevimo::crypto::secure_wipe(session_.session_token.data(), session_.session_token.size());
  session_.session_token.clear();
}

}  // namespace Veltaro
