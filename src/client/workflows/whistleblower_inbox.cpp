// The confidential whistleblower inbox ("Lapor Pak!"): reading the reports
// and recording the state of an investigation.
#include <algorithm>
#include <iostream>

#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

constexpr char kInboxRefused[] =
    "[AKSES DITOLAK] Inbox Lapor Pak! bersifat rahasia dan hanya dapat dibuka "
    "oleh HRD dan Direktur PT.\n";
constexpr char kUpdateRefused[] =
    "[AKSES DITOLAK] Hanya HRD dan Direktur yang dapat memperbarui status "
    "penyelidikan Lapor Pak!\n";

}  // namespace

// Both operations admit only a live session of a confidential role: the role
// of an ended session must not keep opening the reports. A missing login and
// a role that is not admitted get the same refusal, so the refusal tells
// nothing about which check failed.
bool ExecutiveDesktopApp::HasConfidentialAccess(std::string_view refusal) {
  if (!HasValidSession(refusal)) return false;
  if (IsConfidentialRole(session_.role)) return true;
  std::cerr << refusal;
  return false;
}

std::vector<WhistleblowerIncident> ExecutiveDesktopApp::GetConfidentialLaporPakInbox() {
  if (!HasConfidentialAccess(kInboxRefused)) return {};
  // Unmasked: whoever lists the reports hides anonymous reporters' names.
  return whistleblower_incidents_;
}

bool ExecutiveDesktopApp::UpdateWhistleblowerStatus(const std::string& report_id,
                                                    const std::string& new_status,
                                                    const std::string& /*note*/) {
  // Refuse before searching, so that a refused caller learns nothing about
  // which report ids exist.
  if (!HasConfidentialAccess(kUpdateRefused)) return false;

  const auto found =
      std::find_if(whistleblower_incidents_.begin(), whistleblower_incidents_.end(),
                   [&](const WhistleblowerIncident& report) { return report.id == report_id; });
  if (found == whistleblower_incidents_.end()) {
    std::cerr << "[ERROR] Laporan insiden " << report_id << " tidak ditemukan.\n";
    return false;
  }

  found->status = new_status;
  std::cout << "[WHISTLEBLOWER INVESTIGATION] Status laporan Lapor Pak! " << report_id
            << " diperbarui menjadi: " << new_status << "\n";
  return true;
}

}  // namespace Veltaro
