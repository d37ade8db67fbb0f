// The login session the client holds: who is logged in, and whether the
// session's signed token still holds.
#ifndef VELTARO_CLIENT_SESSION_SESSION_KEEPER_H_
#define VELTARO_CLIENT_SESSION_SESSION_KEEPER_H_

#include <string>

#include "veltaro/session.h"

namespace Veltaro {

// SessionKeeper holds the UserSession, signs its token when a session
// begins and judges the token when asked. It checks no credential (the
// client does, with the platform) and prints nothing.
class SessionKeeper {
 public:
  // Times sessions by |clock|; an empty function means the system clock.
  explicit SessionKeeper(SessionClock clock);

  const UserSession& session() const { return session_; }

  // IsAuthenticatedAs tells whether a session is in force for this very
  // user, role and company.
  bool IsAuthenticatedAs(const std::string& company_id, const std::string& user_id,
                         UserRole role) const;

  // Begin starts the session of |user_id| at |company_id| in |role|: its
  // identity, the display name of the role, and a token signed now that
  // lasts eight hours. The estate stays as it was (nothing sets it).
  void Begin(const std::string& company_id, const std::string& user_id, UserRole role);

  // TokenHolds tells whether the session's token is valid now, by the
  // session clock and the signing key in force (issued no later than now,
  // not yet expired, signature right), for the session's own user, role and
  // company.
  bool TokenHolds() const;

  // End ends the session: not authenticated, and the token, a bearer
  // credential until it expires, wiped. The identity stays, to be shown.
  void End();

 private:
  UserSession session_;
  SessionClock clock_;
};

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_SESSION_SESSION_KEEPER_H_
