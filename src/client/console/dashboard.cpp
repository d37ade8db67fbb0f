// The executive dashboard: the session and the sizes of the synchronised lists.
#include <iostream>

#include "console/dashboard_rules.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {

void ExecutiveDesktopApp::PrintExecutiveDashboardSummary() const {
  // The login state stands for the connection: without a session the client
  // works only from what it holds locally.
  const char* status = session_.is_authenticated ? "ONLINE (CONNECTED TO BREVIMO SERVER)"
                                                 : "OFFLINE (LOCAL DISASTER RECOVERY MODE)";

  std::cout << "\n"
            << kRule << "          VELTARO EXECUTIVE DESKTOP APP (WINDOWS & MAC)\n"
            << "               BREVIMO SERVER ENTERPRISE DASHBOARD\n"
            << kRule << " Sesi Aktif   : " << session_.display_name << " ("
            << RoleToString(session_.role) << ")\n"
            << " PT ID        : " << session_.company_id << "\n"
            << " Status Sync  : " << status << "\n"
            << kThinRule << " Total Presensi Ter-Sync   : " << attendances_.size() << " Karyawan\n"
            << " Pending Submissions       : " << submissions_.size()
            << " Berkas (Cuti/Izin/Resign)\n"
            << " Pesan Operasional Masuk   : " << operational_messages_.size() << " Pesan\n";
  if (IsConfidentialRole(session_.role)) {
    std::cout << " Confidential Lapor Pak!   : " << whistleblower_incidents_.size()
              << " Laporan Rahasia\n";
  }
  std::cout << kRule << "\n";
}

}  // namespace Veltaro
