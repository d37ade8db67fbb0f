// The texts of the roles, and which of them may handle confidential reports.
#include "client/session/roles.h"

namespace Veltaro {

// The named roles map to their own names. The default case covers KARYAWAN and any value cast from
// outside the enumeration. This text goes into session tokens and is compared in TokenHolds, so
// changing a text makes tokens signed earlier fail.
std::string RoleText(UserRole role) {
  switch (role) {
    case UserRole::SUPER_ADMIN:
      return "SUPER_ADMIN";
    case UserRole::DIREKTUR:
      return "DIREKTUR";
    case UserRole::HRD:
      return "HRD";
    case UserRole::MANAGER:
      return "MANAGER";
    case UserRole::SUPERVISOR:
      return "SUPERVISOR";
    case UserRole::AUDITOR:
      return "AUDITOR";
    case UserRole::QC_QA:
      return "QC_QA";
    default:
      return "KARYAWAN";
  }
}

// Only DIREKTUR and HRD have titles of their own; every other role is greeted as "Pimpinan
// Operasional".
const char* DisplayNameFor(UserRole role) {
  switch (role) {
    case UserRole::DIREKTUR:
      return "Direktur Utama PT";
    case UserRole::HRD:
      return "Manajer HRD PT";
    default:
      return "Pimpinan Operasional";
  }
}

// Exactly three roles qualify; MANAGER, AUDITOR and the rest are refused.
bool IsConfidentialRole(UserRole role) {
  return role == UserRole::SUPER_ADMIN || role == UserRole::DIREKTUR || role == UserRole::HRD;
}

}  // namespace Veltaro
