// Submission approval: the executive's decision on one leave or allowance
// submission, kept in the client's list.
#include <algorithm>
#include <iostream>

#include "veltaro/executive_desktop_app.h"

namespace Veltaro {

bool ExecutiveDesktopApp::ApproveSubmission(const std::string& submission_id,
                                            const std::string& new_status,
                                            const std::string& /*note*/) {
  // A decision needs a login; the role is not examined, since every executive
  // role may decide on submissions.
  if (!HasValidSession(kInvalidSessionMessage)) return false;

  // Ids are unique by convention only: the first match from the front wins.
  const auto found =
      std::find_if(submissions_.begin(), submissions_.end(),
                   [&](const SubmissionRecord& record) { return record.id == submission_id; });
  if (found == submissions_.end()) {
    std::cerr << "[ERROR] Pengajuan dengan ID " << submission_id << " tidak ditemukan.\n";
    return false;
  }

  found->status = new_status;
  std::cout << "[APPROVE] Pengajuan " << submission_id << " (" << found->type << ") milik "
            << found->employee_name << " berhasil disetujui dengan status terbaru: " << new_status
            << "\n";
  return true;
}

}  // namespace Veltaro
