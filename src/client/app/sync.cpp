// Synchronisation with the platform server and the two list accessors.
#include <iostream>
#include <utility>

#include "client/executive_desktop_app.h"

namespace Veltaro {

bool ExecutiveDesktopApp::SyncDataWithServer() {
  if (!HasValidSession(kInvalidSessionMessage)) return false;

  std::cout << "[SYNC] Menghubungkan ke Brevimo Server (" << server_url << ") untuk PT "
            << session.company_id << "...\n";

  // Every run replaces the lists whole: what the workflows changed since the
  // last pull is discarded, and a role without clearance ends with no
  // whistleblower reports even if an earlier session had some.
  ServerDataset data =
      SimulatedPlatformServer::Dataset(session.company_id, IsConfidentialRole(session.role));
  attendances = std::move(data.attendances);
  submissions = std::move(data.submissions);
  whistleblower_incidents = std::move(data.whistleblower_incidents);
  operational_messages = std::move(data.operational_messages);

  std::cout << "[SUCCESS] Sync Server Selesai! Presensi: " << attendances.size()
            << ", Submissions: " << submissions.size()
            << ", Incident Whistleblower: " << whistleblower_incidents.size()
            << ", Pesan Operasional: " << operational_messages.size() << "\n";
  return true;
}

std::vector<AttendanceRecord> ExecutiveDesktopApp::GetCompanyAttendanceRecap() const {
  return attendances;
}

std::vector<SubmissionRecord> ExecutiveDesktopApp::GetPendingSubmissions() const {
  return submissions;
}

}  // namespace Veltaro
