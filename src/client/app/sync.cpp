// Synchronisation with the platform server and the two list accessors.
#include <iostream>
#include <utility>

#include "veltaro/executive_desktop_app.h"

namespace Veltaro {

bool ExecutiveDesktopApp::SyncDataWithServer() {
  if (!HasValidSession(kInvalidSessionMessage)) return false;

  std::cout << "[SYNC] Menghubungkan ke Brevimo Server (" << server_url_ << ") untuk PT "
            << session_.company_id << "...\n";

  // Every run replaces the lists whole: what the workflows changed since the
  // last pull is discarded, and a role without clearance ends with no
  // whistleblower reports even if an earlier session had some.
  ServerDataset data =
      SimulatedPlatformServer::Dataset(session_.company_id, IsConfidentialRole(session_.role));
  attendances_ = std::move(data.attendances);
  submissions_ = std::move(data.submissions);
  whistleblower_incidents_ = std::move(data.whistleblower_incidents);
  operational_messages_ = std::move(data.operational_messages);

  std::cout << "[SUCCESS] Sync Server Selesai! Presensi: " << attendances_.size()
            << ", Submissions: " << submissions_.size()
            << ", Incident Whistleblower: " << whistleblower_incidents_.size()
            << ", Pesan Operasional: " << operational_messages_.size() << "\n";
  return true;
}

std::vector<AttendanceRecord> ExecutiveDesktopApp::GetCompanyAttendanceRecap() const {
  return attendances_;
}

std::vector<SubmissionRecord> ExecutiveDesktopApp::GetPendingSubmissions() const {
  return submissions_;
}

}  // namespace Veltaro
