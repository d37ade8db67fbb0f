// The login session of the Veltaro client: the roles, the session the
// client holds, the clock it times sessions by, and the refusal of the
// operations that need a login.
#ifndef VELTARO_SESSION_H_
#define VELTARO_SESSION_H_

#include <cstdint>
#include <functional>
#include <string>

namespace Veltaro {

enum class UserRole : std::int32_t {
  SUPER_ADMIN = 0,
  DIREKTUR = 1,
  HRD = 2,
  MANAGER = 3,
  SUPERVISOR = 4,
  AUDITOR = 5,
  QC_QA = 6,
  KARYAWAN = 7,
};

// IsConfidentialRole tells whether |role| may receive and handle whistleblower
// reports: SUPER_ADMIN, DIREKTUR and HRD.
bool IsConfidentialRole(UserRole role);

struct UserSession {
  std::string user_id;
  std::string display_name;
  std::string company_id;
  std::string estate_id;               // never set; sent messages then carry "ESTATE_01"
  UserRole role = UserRole::KARYAWAN;  // least privilege until the first login
  std::string session_token;
  bool is_authenticated = false;
};

// SessionClock tells the time in whole seconds since the Unix epoch. The
// client issues and checks session tokens by it.
using SessionClock = std::function<std::int64_t()>;

// kInvalidSessionMessage is the session guard's refusal line, shared by the
// operations that need a login.
extern const char kInvalidSessionMessage[];

}  // namespace Veltaro

#endif  // VELTARO_SESSION_H_
