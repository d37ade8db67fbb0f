// The texts of the roles: the name each role is shown and signed under, and
// the title an executive of each role is greeted with.
#ifndef VELTARO_CLIENT_SESSION_ROLES_H_
#define VELTARO_CLIENT_SESSION_ROLES_H_

#include <string>

#include "veltaro/session.h"

namespace Veltaro {

// RoleText returns the enumerator's name of |role| ("DIREKTUR"), and
// "KARYAWAN" for any value outside SUPER_ADMIN to QC_QA.
std::string RoleText(UserRole role);

// DisplayNameFor returns the title a session of |role| is greeted and shown
// with: "Direktur Utama PT", "Manajer HRD PT" or "Pimpinan Operasional".
const char* DisplayNameFor(UserRole role);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_SESSION_ROLES_H_
