// The executive dashboard: the session and the sizes of the synchronised lists.
#include <iostream>

#include "client/executive_desktop_app.h"

namespace Veltaro {

void ExecutiveDesktopApp::PrintExecutiveDashboardSummary() const {
  // The login state stands for the connection: without a session the client
  // works only from what it holds locally.
  const char* status = session.is_authenticated ? "ONLINE (CONNECTED TO BREVIMO SERVER)"
                                                : "OFFLINE (LOCAL DISASTER RECOVERY MODE)";

  std::cout << "\n=========================================================================\n"
            << "          VELTARO EXECUTIVE DESKTOP APP (WINDOWS & MAC)\n"
            << "               BREVIMO SERVER ENTERPRISE DASHBOARD\n"
            << "=========================================================================\n"
            << " Sesi Aktif   : " << session.display_name << " (" << RoleToString(session.role)
            << ")\n"
            << " PT ID        : " << session.company_id << "\n"
            << " Status Sync  : " << status << "\n"
            << "-------------------------------------------------------------------------\n"
            << " Total Presensi Ter-Sync   : " << attendances.size() << " Karyawan\n"
            << " Pending Submissions       : " << submissions.size()
            << " Berkas (Cuti/Izin/Resign)\n"
            << " Pesan Operasional Masuk   : " << operational_messages.size() << " Pesan\n";
  if (IsConfidentialRole(session.role)) {
    std::cout << " Confidential Lapor Pak!   : " << whistleblower_incidents.size()
              << " Laporan Rahasia\n";
  }
  std::cout << "=========================================================================\n\n";
}

}  // namespace Veltaro
