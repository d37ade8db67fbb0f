// The executive dashboard, the recovery panel, the finance dashboard and the
// AI insights dashboard.
#include "client/console/dashboards.h"

#include <iostream>

#include "client/console/number_format.h"

namespace Veltaro {
namespace {

// kRule opens and closes a dashboard and sets its title apart; kThinRule
// divides the sections of a dashboard or a panel. Each is 73 characters and
// a line feed.
constexpr char kRule[] =
    "=========================================================================\n";
constexpr char kThinRule[] =
    "-------------------------------------------------------------------------\n";
// sizeof counts the line feed and the terminating null, so a 73-character rule gives 75.
static_assert(sizeof(kRule) == 73 + 2 && sizeof(kThinRule) == 73 + 2,
              "a dashboard rule is 73 characters");

}  // namespace

// Draws only from the record it is given, so the caller supplies the role already as text and
// decides the online flag.
void RenderExecutiveSummary(const ExecutiveSummary& summary) {
  // The login state stands for the connection: without a session the client
  // works only from what it holds locally.
  const char* status = summary.online ? "ONLINE (CONNECTED TO BREVIMO SERVER)"
                                      : "OFFLINE (LOCAL DISASTER RECOVERY MODE)";
  std::cout << "\n"
            << kRule << "          VELTARO EXECUTIVE DESKTOP APP (WINDOWS & MAC)\n"
            << "               BREVIMO SERVER ENTERPRISE DASHBOARD\n"
            << kRule << " Sesi Aktif   : " << summary.display_name << " (" << summary.role << ")\n"
            << " PT ID        : " << summary.company_id << "\n"
            << " Status Sync  : " << status << "\n"
            << kThinRule << " Total Presensi Ter-Sync   : " << summary.attendances << " Karyawan\n"
            << " Pending Submissions       : " << summary.submissions
            << " Berkas (Cuti/Izin/Resign)\n"
            << " Pesan Operasional Masuk   : " << summary.messages << " Pesan\n";
  // Tests whether the optional holds a value, not the value itself: a confidential role with zero
  // reports still gets a line reading 0, while other roles get no line at all.
  if (summary.whistleblower_reports) {
    std::cout << " Confidential Lapor Pak!   : " << *summary.whistleblower_reports
              << " Laporan Rahasia\n";
  }
  std::cout << kRule << "\n";
}

// Framed by thin rules on both sides, unlike the dashboards, which use kRule.
void RenderRecoveryPanel(const LocalBackupDump& dump) {
  std::cout << "\n"
            << kThinRule << " [DISASTER RECOVERY MODE - RECOVERY GAGAL TOTAL SERVER]\n"
            << " Backup Dump Loaded : "
            << (dump.is_loaded ? "YA (TERLOAD KAPAN SAJA)" : "BELUM DILOAD") << "\n";
  // An unloaded dump shows only the BELUM DILOAD status, never its counts.
  if (dump.is_loaded) {
    std::cout << " Total Record User   : " << dump.total_users << "\n"
              << " Total Record Absen  : " << dump.total_attendances << "\n"
              << " Total Record Submis : " << dump.total_submissions << "\n"
              << " Total Record Whistle: " << dump.total_whistleblower_reports << "\n";
  }
  std::cout << kThinRule << "\n";
}

// Amounts print in whatever format std::cout already holds. In the default format 32500000 prints
// as 3.25e+07. Once UseFixedTwoDecimals has run anywhere before, it prints as 32500000.00.
void RenderFinanceDashboard(const EconomicEvaluationReport& report) {
  std::cout << "\n"
            << kRule << "        VELTARO ADMIN & FINANCE LAPTOP DASHBOARD (" << report.commodity
            << ")\n"
            << kRule << " Total Hasil Panen / Produksi : " << report.total_production
            << " Kg / Unit\n"
            << " Harga Pasar / Nilai Jual     : Rp " << report.market_price << " / Unit\n"
            << " Total Pendapatan Kotor       : Rp " << report.gross_revenue << "\n"
            << " Total Biaya Produksi (COP)   : Rp " << report.total_production_cost << "\n"
            << " Biaya Produksi per Unit      : Rp " << report.cost_per_unit << " / Unit\n"
            << " Keuntungan Bersih (Net Profit): Rp " << report.net_profit << "\n"
            << " Marjin Keuntungan (Margin %) : " << report.margin_percent << " %\n"
            << " Evaluasi Kelayakan Ekonomis  : " << report.feasibility_status << "\n"
            << kRule << "\n";
}

// Accuracy and yield are written before any switch in this call. A second call after a savings
// line therefore shows 98.4 as 98.40.
void RenderInsightDashboard(const AIDataInsight& insight) {
  std::cout << "\n"
            << kRule << "       VELTARO LAPTOP AI DATA PROCESSING & INTELLIGENCE DASHBOARD   \n"
            << kRule << " AI Job ID          : " << insight.job_id << "\n"
            << " Tipe Analisis AI   : " << insight.analysis_type << "\n"
            << " Tingkat Akurasi AI : " << insight.accuracy_percent << " %\n"
            << kThinRule << " Ringkasan AI       : " << insight.summary << "\n";

  // Each figure shows only when there is something to report.
  if (insight.anomaly_count > 0) {
    std::cout << " Temuan Anomali AI  : " << insight.anomaly_count << " Potensi Penyimpangan\n";
  }
  // A zero or negative yield is treated as no forecast and omitted.
  if (insight.forecast_yield > 0.0) {
    std::cout << " Estimasi Panen AI  : " << insight.forecast_yield << " Kg / Unit\n";
  }
  if (insight.estimated_savings > 0.0) {
    std::cout << " Potensi Hemat Biaya: Rp ";
    // The switch comes after "Rp " and before the amount, so 14500000 prints as 14500000.00 rather
    // than 1.45e+07. It persists on std::cout for every later dashboard.
    UseFixedTwoDecimals(std::cout);
    std::cout << insight.estimated_savings << " / Bulan\n";
  }

  std::cout << " Rintisan Rekomendasi AI:\n";
  // Numbering starts at 1. An empty recommendation list leaves only the heading.
  std::size_t number = 1;
  for (const std::string& recommendation : insight.recommendations) {
    // The counter is an integer, so the fixed two-decimal format does not affect it.
    std::cout << "   " << number << ". " << recommendation << "\n";
    ++number;
  }
  std::cout << kRule << "\n";
}

}  // namespace Veltaro
