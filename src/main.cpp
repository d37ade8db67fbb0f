// veltaro_desktop: logs an executive in and runs every feature of the client
// and the engines once, in a fixed order, reporting on standard output.
//
// Setting: VELTARO_EXEC_PASSWORD, the executive's password (default
// "guest_login_746").
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/i18n_engine.h"
#include "brevimo/procurement_engine.h"
#include "brevimo/secure_auth_engine.h"
#include "veltaro/console_output.h"
#include "veltaro/executive_desktop_app.h"

namespace {

using brevimo::SecureAuthEngine;
using Veltaro::ExecutiveDesktopApp;
using Veltaro::UserRole;

constexpr char kServerUrl[] = "http://localhost:3000";
constexpr char kCompanyId[] = "PT_BREVIMO_PALM_01";
constexpr char kUserId[] = "DIR_EXEC_01";

std::string ExecutivePassword() {
  const char* value = std::getenv("VELTARO_EXEC_PASSWORD");
  return (value != nullptr && *value != '\0') ? value : "guest_login_746";
}

const char* Verdict(bool ok) { return ok ? "VERIFIED (100% OK)" : "FAILED"; }

void PrintBanner() {
  std::cout << "====================================================================\n"
            << "   VELTARO EXECUTIVE DESKTOP APP (WINDOWS & MAC NATIVE C++17)  \n"
            << "           BREVIMO SERVER - DISASTER RECOVERY ENABLED             \n"
            << "====================================================================\n\n";
}

void PrintClosing() {
  std::cout << "\n====================================================================\n"
            << " [SUCCESS] C++ Executive, Finance & AI Desktop App Berjalan Sempurna!\n"
            << " Ready for Windows (.exe) & macOS Native Compilation with CMake!     \n"
            << "====================================================================\n";
}

// The backup file name built from the company identifier, or nothing after
// an error line when the identifier would not make a plain file name in the
// working directory.
std::optional<std::string> BackupFileOrReport() {
  std::optional<std::string> name = Veltaro::BackupFileNameFor(kCompanyId);
  if (!name) {
    std::cerr << "[ERROR] Company ID tidak valid untuk nama file backup: " << kCompanyId << "\n";
  }
  return name;
}

// Reads back the backup this run wrote, as if the server had failed, and
// shows the panel; false when there is none to read or it cannot be read.
// A file that the export refused, or that replaced this run's since, is
// never loaded.
bool RunBackupRestoreStage(ExecutiveDesktopApp& app) {
  std::cout << "\n[TEST SIMULASI] Menguji Pembacaan Backup Lokal saat Server Gagal Total...\n";
  const bool read_back = app.LoadCommittedDisasterBackup();
  app.RenderDisasterRecoveryStatus();
  return read_back;
}

// The director decides on the first submission in the list.
void RunApprovalStage(ExecutiveDesktopApp& app) {
  const std::vector<Veltaro::SubmissionRecord> pending = app.GetPendingSubmissions();
  if (pending.empty()) return;
  std::cout << "[WORKFLOW] Memproses Persetujuan Pengajuan Berkas Cuti/Allowance...\n";
  app.ApproveSubmission(pending.front().id, "APPROVED_BY_DIRECTOR",
                        "Persetujuan Direktur Utama via Desktop App C++");
}

// The first confidential report, its reporter masked when anonymous, is put
// under investigation.
void RunWhistleblowerStage(ExecutiveDesktopApp& app) {
  const std::vector<Veltaro::WhistleblowerIncident> inbox = app.GetConfidentialLaporPakInbox();
  if (inbox.empty()) return;
  const Veltaro::WhistleblowerIncident& report = inbox.front();
  std::cout << "[WORKFLOW] Membuka Inbox Rahasia Lapor Pak! (HRD & Direktur Only)...\n"
            << " -> Report ID   : " << report.id << "\n"
            << " -> Kategori    : " << report.category << "\n"
            << " -> Pelapor     : "
            << (report.is_anonymous ? "ANONIM / PELAPOR RAHASIA" : report.reporter_name) << "\n"
            << " -> Deskripsi   : " << report.description << "\n";
  app.UpdateWhistleblowerStatus(report.id, "UNDER_INVESTIGATION",
                                "Penyelidikan internal oleh Direktur & HRD dimulai.");
}

// Announcement, foremen's instruction, field alert, then the first listed
// message is marked read.
void RunMessagingStage(ExecutiveDesktopApp& app) {
  app.BroadcastExecutiveAnnouncement(
      "Instruksi Direksi - Penggunaan Aplikasi Desktop Backup",
      "Setiap HRD & Manager wajib mendownload backup berkala setiap sore.", "URGENT_PINNED");
  std::cout << "\n[WORKFLOW PESAN OPERASIONAL LAPANGAN] Mengirim Instruksi Mandor & Alert K3...\n";
  app.SendOperationalMessage(
      "MANDOR_PANEN", "SOP_INSTRUCTION", "Instruksi Penataan Buah di TPH Blok 4",
      "Pastikan gagang buah dipotong mepet membentuk huruf V sesuai SOP.", "URGENT");
  app.BroadcastFieldAlert("Evakuasi Jalur Poros Afdeling 2",
                          "Jembatan gorong-gorong sedang perbaikan plat besi darurat, alihkan "
                          "rute DT buah ke jalur lingkar barat.",
                          "ESTATE_01");
  const std::vector<Veltaro::OperationalMessage> messages =
      app.GetOperationalMessages("ALL", false);
  std::cout << " -> Total Pesan Operasional Terdata: " << messages.size() << " Pesan\n";
  if (!messages.empty()) app.MarkMessageRead(messages.front().id);
}

// The block's production cost, then the commodity's evaluation at a market
// price of Rp 2000 per Kg and its dashboard.
void RunProductionCostStage(ExecutiveDesktopApp& app) {
  std::cout << "\n[ADMIN & FINANCE LAPTOP WORKFLOW] Memproses Input Biaya Produksi & Evaluasi "
               "Ekonomis...\n";
  Veltaro::ProductionCostInput cost;
  cost.cost_id = "cost_801";
  cost.block_id = "KEBUN_CENTRAL_BLOCK_A";
  cost.commodity = "SAWIT";
  cost.labor_cost = 15000000;
  cost.fuel_cost = 8500000;
  cost.other_cost_1 = 6000000;
  cost.other_cost_2 = 3000000;
  cost.other_cost_3 = 2000000;
  app.InputProductionCost(cost);
  app.RenderAdminFinanceDashboard(app.EvaluateEconomicValue(cost.commodity, 2000));
}

// The wage rates of the estates, mines and transport.
void RunPayRateStage(ExecutiveDesktopApp& app) {
  std::cout << "[ADMIN & FINANCE LAPTOP WORKFLOW] Pengaturan Master Rate Upah per "
               "Divisi/Kebun...\n";
  const Veltaro::PayRateConfig rates[] = {
      {"r1", "KEBUN_CENTRAL", "SAWIT_HARVEST", "Panen Sawit Per Janjang (Top)", "PER_TOP", 1850,
       "BUAH_SAWIT"},
      {"r2", "KEBUN_WEST", "EHS_SAFETY", "Harian HK Staf EHS / K3", "PER_HK", 145000, "GENERAL"},
      {"r3", "SITE_MINING_01", "LOGISTICS", "Ritase Angkut Batubara", "PER_RITASE_CARGO", 320000,
       "BATUBARA"},
      {"r4", "SITE_QUARRY_02", "LOGISTICS", "Ritase Angkut Batu Splitt", "PER_RITASE_CARGO", 210000,
       "BATU"},
      {"r5", "GA_TRANSPORT", "GENERAL_AFFAIRS", "Driver GA Harian Kebun", "PER_DAY", 135000,
       "GENERAL"},
  };
  for (const Veltaro::PayRateConfig& rate : rates) app.ConfigurePayRate(rate);
}

// The harvesters' payroll, then the safety officer's.
void RunPayrollStage(ExecutiveDesktopApp& app) {
  std::cout << "\n[ADMIN & FINANCE LAPTOP WORKFLOW] Input Payroll per Divisi & Departemen...\n";
  const Veltaro::DepartmentPayrollEntry p101{
      "p101", "KEBUN_DIVISI_01", "PANEN_SAWIT", "2026-08", "EMP_HARV_01", "Wahyu Pemanen", 25,
      4200,   7770000,           450000,        300000,    150000,        8370000};
  const Veltaro::DepartmentPayrollEntry p102{
      "p102", "KEBUN_DIVISI_01", "PANEN_SAWIT", "2026-08", "EMP_HARV_02", "Nur Pemanen", 24,
      3800,   7030000,           300000,        300000,    120000,        7510000};
  const Veltaro::DepartmentPayrollEntry p201{"p201",       "KEBUN_DIVISI_01",
                                             "K3_HSE",     "2026-08",
                                             "EMP_EHS_01", "Taufik Officer K3",
                                             26,           0,
                                             3770000,      650000,
                                             400000,       200000,
                                             4620000};
  app.ProcessDepartmentPayroll({p101, p102});
  app.ProcessDepartmentPayroll({p201});
}

// Two AI jobs on the first division, each shown on its dashboard.
void RunAIStage(ExecutiveDesktopApp& app) {
  std::cout << "\n[LAPTOP AI DATA PROCESSING] Menjalankan AI Intelijen Pengolahan Data...\n";
  for (const char* type : {"ANOMALY_DETECTION", "YIELD_FORECASTING"}) {
    app.RenderAIInsightsDashboard(app.RunAIDataProcessing(type, "KEBUN_DIVISI_01"));
  }
}

void RunPasswordStage() {
  std::cout << "\n[ZERO-TRUST CYBERSECURITY & MULTI-TIER PROCUREMENT NATIVE C++]\n";
  const std::string sample_password = "MangoRiverDesks4815!";
  const std::string stored = SecureAuthEngine::hash_password(sample_password, 1000);
  const bool ok = SecureAuthEngine::verify_password(sample_password, stored);
  std::cout << " -> Password PBKDF2 Constant-Time Verification: " << Verdict(ok) << "\n";
}

void RunOneTimeCodeStage() {
  const std::string secret = SecureAuthEngine::generate_totp_secret();
  const std::string code = SecureAuthEngine::generate_totp_code(secret, 0, 30);
  const bool ok = SecureAuthEngine::verify_totp_code(secret, code, 1, 30);
  std::cout << " -> TOTP RFC 6238 Multi-Factor Auth: " << code << " -> " << Verdict(ok) << "\n";
}

void RunProcurementStage() {
  using brevimo::ApprovalResult;
  using brevimo::ApprovalStatus;
  using brevimo::ProcurementEngine;
  const std::string po_id = "PO-VT-01";
  const double amount = 65000000;  // needs a director (tier 3)
  const ApprovalResult spv =
      ProcurementEngine::process_approval(po_id, amount, ApprovalStatus::PENDING_SPV,
                                          "spv_lapangan", "Supervisor Kebun", 1, "APPROVED", "");
  const ApprovalResult mgr = ProcurementEngine::process_approval(
      po_id, amount, spv.new_status, "mgr_estate", "Estate Manager", 2, "APPROVED", "");
  const ApprovalResult dir = ProcurementEngine::process_approval(
      po_id, amount, mgr.new_status, "dir_exec", "Direktur Utama", 3, "APPROVED", "");
  std::cout << " -> Multi-Tier PO Approval: " << dir.message << "\n"
            << " -> Digital Signature: " << dir.signature << "\n";
}

void RunTranslationStage() {
  static const struct {
    const char* label;
    const char* lang;
  } kLines[] = {{"ID", "id"}, {"EN", "en"}, {"AR", "ar"}, {"ZH", "zh"}};
  for (const auto& line : kLines) {
    std::cout << " -> i18n " << line.label << ": "
              << brevimo::I18nEngine::translate("tab_procurement", line.lang) << "\n";
  }
}

// Exit statuses: 0 when the report went out whole and a new backup was
// written and read back; 1 when the login was refused; 2 when the report
// could not be written; 3 when the run went through without a new backup,
// or with one whose survival of a power cut is not assured, or that could
// not be read back. A lost report outweighs a missing backup.
constexpr int kExitLoginFailed = 1;
constexpr int kExitReportLost = 2;
constexpr int kExitNoNewBackup = 3;

// FinishRun flushes the report and returns the exit status, after an error
// line for each thing that went wrong. Standard output is flushed first, so
// that these lines follow the closing banner wherever both streams go to
// one place.
int FinishRun(Veltaro::ConsoleOutput& console, Veltaro::BackupWriteOutcome backup, bool read_back) {
  const bool report_written = console.FinishReport();
  if (!report_written) std::cerr << "[ERROR] Laporan tidak dapat ditulis ke standard output.\n";
  if (backup == Veltaro::BackupWriteOutcome::kNotWritten) {
    std::cerr << "[ERROR] Aplikasi selesai tanpa backup Disaster Recovery baru.\n";
  } else if (backup == Veltaro::BackupWriteOutcome::kWrittenNotDurable) {
    std::cerr << "[ERROR] Aplikasi selesai dengan backup Disaster Recovery baru yang belum "
                 "terjamin tersimpan di disk.\n";
  } else if (!read_back) {
    std::cerr << "[ERROR] Aplikasi selesai dengan backup Disaster Recovery baru yang tidak dapat "
                 "dibaca kembali.\n";
  }
  if (!report_written) return kExitReportLost;
  if (backup != Veltaro::BackupWriteOutcome::kWritten || !read_back) return kExitNoNewBackup;
  return EXIT_SUCCESS;
}

}  // namespace

int main() {
  Veltaro::ConsoleOutput console;
  PrintBanner();

  ExecutiveDesktopApp app(kServerUrl);
  std::string password = ExecutivePassword();
  const bool logged_in = app.Login(kCompanyId, kUserId, password, UserRole::DIREKTUR);
  brevimo::crypto::secure_wipe(password.data(), password.size());
  if (!logged_in) return kExitLoginFailed;

  app.SyncDataWithServer();
  app.PrintExecutiveDashboardSummary();
  const std::optional<std::string> backup_file = BackupFileOrReport();
  // The stages go on without it; the exit status tells.
  const Veltaro::BackupWriteOutcome backup = backup_file ? app.ExportDisasterBackup(*backup_file)
                                                         : Veltaro::BackupWriteOutcome::kNotWritten;
  const bool read_back = RunBackupRestoreStage(app);
  RunApprovalStage(app);
  RunWhistleblowerStage(app);
  RunMessagingStage(app);
  RunProductionCostStage(app);
  RunPayRateStage(app);
  RunPayrollStage(app);
  RunAIStage(app);
  RunPasswordStage();
  RunOneTimeCodeStage();
  RunProcurementStage();
  RunTranslationStage();

  PrintClosing();
  return FinishRun(console, backup, read_back);
}
