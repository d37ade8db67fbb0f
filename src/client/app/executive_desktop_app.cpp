// ExecutiveDesktopApp: the session guard, and every operation of the client,
// which guards, hands the work to the feature that owns it and reports.
// Only these methods write to the standard streams (the dashboards through
// console/); the features below them return what happened.
#include "veltaro/executive_desktop_app.h"

#include <iostream>
#include <string_view>
#include <utility>

#include "brevimo/secure_auth_engine.h"
#include "client/backup/backup_document.h"
#include "client/backup/backup_store.h"
#include "client/console/dashboards.h"
#include "client/console/number_format.h"
#include "client/finance/finance_book.h"
#include "client/insights/ai_insights.h"
#include "client/session/roles.h"
#include "client/session/session_keeper.h"
#include "client/workflows/workflows.h"

namespace Veltaro {

const char kInvalidSessionMessage[] = "[ERROR] Sesi tidak valid. Silakan login terlebih dahulu.\n";

namespace {

// One refusal for every failed check, so that it tells nothing about which
// of account, password or role was wrong.
constexpr char kLoginRefused[] = "[ERROR] Login ditolak: kredensial tidak valid.\n";
constexpr char kBackupSessionRefused[] =
    "[ERROR] Sesi tidak valid untuk melakukan backup disaster recovery.\n";
constexpr char kInboxRefused[] =
    "[AKSES DITOLAK] Inbox Lapor Pak! bersifat rahasia dan hanya dapat dibuka "
    "oleh HRD dan Direktur PT.\n";
constexpr char kUpdateRefused[] =
    "[AKSES DITOLAK] Hanya HRD dan Direktur yang dapat memperbarui status "
    "penyelidikan Lapor Pak!\n";
// The sending and finance operations refuse without a word: field units
// never see a trace of a send that was not made.
constexpr std::string_view kSilent;

// RefusalReason says, for the error line, which rule refused the name.
const char* RefusalReason(brevimo_files::Refusal refusal) {
  using brevimo_files::Refusal;
  switch (refusal) {
    case Refusal::kOthersLink:
      return "tautan simbolik milik pengguna lain di folder bersama (sticky, dapat ditulis "
             "semua orang) tidak diikuti";
    case Refusal::kOthersFile:
      return "file milik pengguna lain di folder bersama (sticky, dapat ditulis semua orang) "
             "tidak ditimpa";
    case Refusal::kNotRegularFile:
      return "bukan file biasa (folder, device, FIFO atau socket) tidak ditimpa";
    case Refusal::kNone:
      break;
  }
  return "ditolak";
}

// ReportBackupWrite reports how writing the backup at |path| ended, and
// turns it into the export's outcome.
// ReasonLine is the line after a backup error that gives the system's
// reason.
std::string ReasonLine(const std::string& reason) { return "[ERROR] Sebab: " + reason + "\n"; }

BackupWriteOutcome ReportBackupWrite(const std::string& path, const StoreWrite& written) {
  switch (written.failure) {
    case StoreFailure::kNone:
      std::cout << "[BACKUP SUCCESS] Dump database lokal berhasil disimpan di: " << path
                << "\n[INFO] File ini dapat digunakan kapan saja ketika server gagal total!\n";
      return BackupWriteOutcome::kWritten;
    case StoreFailure::kNotDurable:
      std::cerr << "[ERROR] Backup baru sudah tersimpan, tetapi foldernya tidak dapat "
                   "disinkronkan ke disk: "
                << path << "\n"
                << ReasonLine(written.reason);
      return BackupWriteOutcome::kWrittenNotDurable;
    case StoreFailure::kRefused:
      std::cerr << "[ERROR] Backup ditolak: " << RefusalReason(written.refusal) << ": " << path
                << "\n";
      break;
    case StoreFailure::kCannotOpen:
      std::cerr << "[ERROR] Gagal membuka file backup tujuan: " << path << "\n"
                << ReasonLine(written.reason);
      break;
    case StoreFailure::kCannotWrite:
    case StoreFailure::kNotABackup:
    case StoreFailure::kNothingWritten:
    case StoreFailure::kReplaced:
      std::cerr << "[ERROR] Gagal menulis file backup: " << path << "\n"
                << ReasonLine(written.reason);
      break;
  }
  return BackupWriteOutcome::kNotWritten;
}

// ReportBackupRead reports how reading the backup at |path| back ended;
// true when |read| holds a dump to load.
bool ReportBackupRead(const std::string& path, const StoreRead& read) {
  switch (read.failure) {
    case StoreFailure::kNone:
      std::cout << "[RESTORE SUCCESS] Backup Disaster Recovery lokal berhasil dibaca dari: " << path
                << "\n[INFO] Data teks & angka presensi, pengajuan, dan insiden siap digunakan "
                   "dalam mode Offline Server Down!\n";
      return true;
    case StoreFailure::kCannotOpen:
      std::cerr << "[ERROR] Gagal membuka file backup Disaster Recovery: " << path << "\n"
                << ReasonLine(read.reason);
      return false;
    case StoreFailure::kNothingWritten:
      std::cerr << "[ERROR] Tidak ada backup Disaster Recovery dari proses ini untuk dibaca "
                   "kembali.\n";
      return false;
    case StoreFailure::kReplaced:
      // Something else is at the name now: it is not this run's backup.
      std::cerr << "[ERROR] File backup Disaster Recovery sudah diganti sejak ditulis, tidak "
                   "dibaca: "
                << path << "\n";
      return false;
    case StoreFailure::kRefused:
    case StoreFailure::kCannotWrite:
    case StoreFailure::kNotDurable:
    case StoreFailure::kNotABackup:
      break;
  }
  std::cerr << "[ERROR] File backup Disaster Recovery tidak valid: " << path << "\n";
  return false;
}

}  // namespace

struct ExecutiveDesktopApp::Impl {
  Impl(const std::string& url, SimulatedPlatformServer platform, SessionClock clock)
      : server_url(url), session(std::move(clock)), server(std::move(platform)) {}

  // HasValidSession is the session guard shared by every operation that
  // needs a login. A session is live while its token holds
  // (SessionKeeper::TokenHolds); one whose token no longer does is ended on
  // the spot, as a logout would, without its line. Without a live session
  // it writes |refusal| to standard error (nothing when it is empty) and
  // returns false.
  bool HasValidSession(std::string_view refusal) {
    if (session.session().is_authenticated) {
      if (session.TokenHolds()) return true;
      EndSession();  // expired, issued ahead of the clock, or under another key
    }
    if (!refusal.empty()) std::cerr << refusal;
    return false;
  }

  // HasConfidentialAccess guards the whistleblower reports: a live session
  // of a confidential role, since the role of an ended session must not keep
  // opening them. A missing login and a role not admitted get the same
  // |refusal|, so it tells nothing about which check failed.
  bool HasConfidentialAccess(std::string_view refusal) {
    if (!HasValidSession(refusal)) return false;
    if (IsConfidentialRole(session.session().role)) return true;
    std::cerr << refusal;
    return false;
  }

  // CredentialsHold tells whether the platform has the account of |user_id|
  // at |company_id| in |role| and |password| is its password. The password
  // is verified before anything else is judged, against a dummy hash when
  // the account does not exist, so that every refusal costs the same work
  // and its timing tells no more than the one refusal line.
  bool CredentialsHold(const std::string& company_id, const std::string& user_id,
                       const std::string& password, UserRole role) const {
    const ServerAccount* account = server.FindAccount(company_id, user_id);
    const bool password_matches = brevimo::SecureAuthEngine::verify_password(
        password, account != nullptr ? account->password_hash : server.DummyPasswordHash());
    return account != nullptr && account->role == role && password_matches;
  }

  // EndSession ends the session and forgets its data.
  void EndSession() {
    session.End();
    ForgetSessionData();
  }

  // ForgetSessionData empties the synchronised lists and the loaded backup
  // dump, so that nothing of one session is seen by the next.
  void ForgetSessionData() {
    backup_dump = LocalBackupDump{};
    workflows.Forget();
  }

  // BackupSummaryNow is what an export records at this moment.
  BackupSummary BackupSummaryNow() const {
    const UserSession& now = session.session();
    BackupSummary summary;
    summary.company_id = now.company_id;
    summary.exported_by = now.display_name + " (" + RoleText(now.role) + ")";
    summary.attendances = workflows.attendances().size();
    summary.submissions = workflows.submissions().size();
    summary.whistleblower_reports = workflows.whistleblower_reports().size();
    return summary;
  }

  std::string server_url;
  SessionKeeper session;
  LocalBackupDump backup_dump;
  Workflows workflows;  // the synchronised lists
  BackupStore backup_store;
  SimulatedPlatformServer server;
};

// ---------------------------------------------------------------------------
// Construction and the session
// ---------------------------------------------------------------------------

ExecutiveDesktopApp::ExecutiveDesktopApp(const std::string& url)
    : ExecutiveDesktopApp(url, SimulatedPlatformServer()) {}

ExecutiveDesktopApp::ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform)
    : ExecutiveDesktopApp(url, std::move(platform), SessionClock()) {}

ExecutiveDesktopApp::ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform,
                                         SessionClock clock)
    : impl_(std::make_unique<Impl>(url, std::move(platform), std::move(clock))) {}

ExecutiveDesktopApp::~ExecutiveDesktopApp() = default;

std::string ExecutiveDesktopApp::RoleToString(UserRole role) const { return RoleText(role); }

const UserSession& ExecutiveDesktopApp::CurrentSession() const { return impl_->session.session(); }

bool ExecutiveDesktopApp::Login(const std::string& company_id, const std::string& user_id,
                                const std::string& password, UserRole role) {
  if (company_id.empty() || user_id.empty()) {
    std::cerr << "[ERROR] Company ID dan User ID tidak boleh kosong.\n";
    return false;
  }
  if (!impl_->CredentialsHold(company_id, user_id, password, role)) {
    std::cerr << kLoginRefused;
    return false;
  }

  // A login as someone else forgets what the live session held. Without a
  // live session there is nothing of one left: a logout has already
  // forgotten it, and a backup read offline, before anyone logged in, stays
  // for whoever logs in.
  SessionKeeper& keeper = impl_->session;
  if (keeper.session().is_authenticated && !keeper.IsAuthenticatedAs(company_id, user_id, role)) {
    impl_->ForgetSessionData();
  }
  keeper.Begin(company_id, user_id, role);

  const UserSession& session = keeper.session();
  std::cout << "[SUCCESS] Login Executive Berhasil! Selamat datang, " << session.display_name
            << " (" << RoleText(role) << ") di PT " << session.company_id << "\n";
  return true;
}

void ExecutiveDesktopApp::Logout() {
  impl_->EndSession();
  std::cout << "[INFO] User Executive telah logout.\n";
}

// ---------------------------------------------------------------------------
// Synchronisation and the executive dashboard
// ---------------------------------------------------------------------------

bool ExecutiveDesktopApp::SyncDataWithServer() {
  if (!impl_->HasValidSession(kInvalidSessionMessage)) return false;
  const UserSession& session = impl_->session.session();
  std::cout << "[SYNC] Menghubungkan ke Brevimo Server (" << impl_->server_url << ") untuk PT "
            << session.company_id << "...\n";

  // A role without clearance ends with no whistleblower reports, even if an
  // earlier session had some.
  Workflows& lists = impl_->workflows;
  lists.Replace(
      SimulatedPlatformServer::Dataset(session.company_id, IsConfidentialRole(session.role)));

  std::cout << "[SUCCESS] Sync Server Selesai! Presensi: " << lists.attendances().size()
            << ", Submissions: " << lists.submissions().size()
            << ", Incident Whistleblower: " << lists.whistleblower_reports().size()
            << ", Pesan Operasional: " << lists.message_count() << "\n";
  return true;
}

std::vector<AttendanceRecord> ExecutiveDesktopApp::GetCompanyAttendanceRecap() const {
  return impl_->workflows.attendances();
}

std::vector<SubmissionRecord> ExecutiveDesktopApp::GetPendingSubmissions() const {
  return impl_->workflows.submissions();
}

void ExecutiveDesktopApp::PrintExecutiveDashboardSummary() const {
  const UserSession& session = impl_->session.session();
  const Workflows& lists = impl_->workflows;
  ExecutiveSummary summary;
  summary.display_name = session.display_name;
  summary.role = RoleText(session.role);
  summary.company_id = session.company_id;
  summary.online = session.is_authenticated;
  summary.attendances = lists.attendances().size();
  summary.submissions = lists.submissions().size();
  summary.messages = lists.message_count();
  if (IsConfidentialRole(session.role)) {
    summary.whistleblower_reports = lists.whistleblower_reports().size();
  }
  RenderExecutiveSummary(summary);
}

// ---------------------------------------------------------------------------
// Disaster-recovery backup
// ---------------------------------------------------------------------------

bool ExecutiveDesktopApp::ExportLocalDisasterBackup(const std::string& path) {
  return ExportDisasterBackup(path) == BackupWriteOutcome::kWritten;
}

BackupWriteOutcome ExecutiveDesktopApp::ExportDisasterBackup(const std::string& path) {
  if (!impl_->HasValidSession(kBackupSessionRefused)) return BackupWriteOutcome::kNotWritten;
  const BackupSummary summary = impl_->BackupSummaryNow();
  const StoreWrite written =
      impl_->backup_store.Write(path, [&summary] { return BackupDocumentText(summary); });
  return ReportBackupWrite(path, written);
}

bool ExecutiveDesktopApp::LoadDisasterBackupFromFile(const std::string& path) {
  StoreRead read = impl_->backup_store.ReadBack(path);
  if (!ReportBackupRead(path, read)) return false;
  impl_->backup_dump = std::move(read.dump);
  return true;
}

bool ExecutiveDesktopApp::LoadCommittedDisasterBackup() {
  StoreRead read = impl_->backup_store.ReadBackWritten();
  if (!ReportBackupRead(impl_->backup_store.WrittenPath(), read)) return false;
  impl_->backup_dump = std::move(read.dump);
  return true;
}

void ExecutiveDesktopApp::RenderDisasterRecoveryStatus() const {
  RenderRecoveryPanel(impl_->backup_dump);
}

const LocalBackupDump& ExecutiveDesktopApp::LoadedBackupDump() const { return impl_->backup_dump; }

// ---------------------------------------------------------------------------
// Workflows
// ---------------------------------------------------------------------------

bool ExecutiveDesktopApp::ApproveSubmission(const std::string& submission_id,
                                            const std::string& new_status,
                                            const std::string& /*note*/) {
  // A decision needs a login; the role is not examined, since every
  // executive role may decide on submissions.
  if (!impl_->HasValidSession(kInvalidSessionMessage)) return false;
  const SubmissionRecord* decided = impl_->workflows.SetSubmissionStatus(submission_id, new_status);
  if (decided == nullptr) {
    std::cerr << "[ERROR] Pengajuan dengan ID " << submission_id << " tidak ditemukan.\n";
    return false;
  }
  std::cout << "[APPROVE] Pengajuan " << submission_id << " (" << decided->type << ") milik "
            << decided->employee_name << " berhasil disetujui dengan status terbaru: " << new_status
            << "\n";
  return true;
}

std::vector<WhistleblowerIncident> ExecutiveDesktopApp::GetConfidentialLaporPakInbox() {
  if (!impl_->HasConfidentialAccess(kInboxRefused)) return {};
  // Unmasked: whoever lists the reports hides anonymous reporters' names.
  return impl_->workflows.whistleblower_reports();
}

bool ExecutiveDesktopApp::UpdateWhistleblowerStatus(const std::string& report_id,
                                                    const std::string& new_status,
                                                    const std::string& /*note*/) {
  // Refused before the search, so that a refused caller learns nothing
  // about which report ids exist.
  if (!impl_->HasConfidentialAccess(kUpdateRefused)) return false;
  if (!impl_->workflows.SetReportStatus(report_id, new_status)) {
    std::cerr << "[ERROR] Laporan insiden " << report_id << " tidak ditemukan.\n";
    return false;
  }
  std::cout << "[WHISTLEBLOWER INVESTIGATION] Status laporan Lapor Pak! " << report_id
            << " diperbarui menjadi: " << new_status << "\n";
  return true;
}

bool ExecutiveDesktopApp::BroadcastExecutiveAnnouncement(const std::string& title,
                                                         const std::string& /*content*/,
                                                         const std::string& priority) {
  if (!impl_->HasValidSession(kSilent)) return false;
  // Announcements go straight to the devices; the client keeps no copy.
  std::cout << "[BROADCAST EXEC] Pengumuman '" << title << "' [" << priority
            << "] berhasil disiarkan oleh " << impl_->session.session().display_name
            << " ke seluruh HP Android & Web Dashboards!\n";
  return true;
}

bool ExecutiveDesktopApp::SendOperationalMessage(const std::string& target_role,
                                                 const std::string& message_type,
                                                 const std::string& title,
                                                 const std::string& content,
                                                 const std::string& priority) {
  if (!impl_->HasValidSession(kSilent)) return false;
  impl_->workflows.Post(
      SentMessage(impl_->session.session(), target_role, message_type, title, content, priority));
  std::cout << "[MSG OUT] Pesan '" << title << "' dikirim ke #" << message_type << " -> "
            << target_role << " [" << priority << "]\n";
  return true;
}

bool ExecutiveDesktopApp::BroadcastFieldAlert(const std::string& title, const std::string& content,
                                              const std::string& /*estate_id*/) {
  // Guarded here too, so that nothing is built for a refused alert.
  if (!impl_->HasValidSession(kSilent)) return false;
  return SendOperationalMessage(kEveryRole, kFieldAlertType, FieldAlertTitle(title), content,
                                kFieldAlertPriority);
}

std::vector<OperationalMessage> ExecutiveDesktopApp::GetOperationalMessages(
    const std::string& target_role, bool unread_only) const {
  return impl_->workflows.Messages(target_role, unread_only);
}

bool ExecutiveDesktopApp::MarkMessageRead(const std::string& message_id) {
  if (!impl_->workflows.MarkRead(message_id)) return false;
  std::cout << "[MSG READ] Pesan ID " << message_id << " telah ditandai dibaca.\n";
  return true;
}

// ---------------------------------------------------------------------------
// Admin and finance
// ---------------------------------------------------------------------------

bool ExecutiveDesktopApp::InputProductionCost(const ProductionCostInput& input) {
  if (!impl_->HasValidSession(kSilent)) return false;
  UseFixedTwoDecimals(std::cout);
  std::cout << "[FINANCE DESKTOP] Biaya Produksi (" << input.commodity << " - " << input.block_id
            << ") berhasil dicatat: Total Rp " << TotalProductionCost(input) << " (Labor: Rp "
            << input.labor_cost << ", Fuel: Rp " << input.fuel_cost << ")\n";
  return true;
}

EconomicEvaluationReport ExecutiveDesktopApp::EvaluateEconomicValue(const std::string& commodity,
                                                                    double market_price) const {
  // The company of the last login, whether or not its session is live.
  return EvaluateEconomics(impl_->session.session().company_id, commodity, market_price);
}

void ExecutiveDesktopApp::RenderAdminFinanceDashboard(
    const EconomicEvaluationReport& report) const {
  RenderFinanceDashboard(report);
}

bool ExecutiveDesktopApp::ConfigurePayRate(const PayRateConfig& config) {
  if (!impl_->HasValidSession(kSilent)) return false;
  UseFixedTwoDecimals(std::cout);
  std::cout << "[FINANCE RATE CONFIG] Tarif upah '" << config.rate_name << "' (" << config.rate_unit
            << " - Cargo: " << config.cargo_type << ") berhasil dikonfigurasi: Rp "
            << config.rate_amount << "\n";
  return true;
}

bool ExecutiveDesktopApp::ProcessDepartmentPayroll(
    const std::vector<DepartmentPayrollEntry>& entries) {
  if (!impl_->HasValidSession(kSilent)) return false;
  const PayrollRun run = RunPayroll(entries);
  UseFixedTwoDecimals(std::cout);
  // The run always books the current pay period.
  std::cout << "[FINANCE PAYROLL PROCESS] Payroll Departemen '" << run.department << "' Divisi '"
            << run.division << "' Periode 2026-08 (" << run.employees
            << " Karyawan) berhasil diproses. Total Gaji Bersih: Rp " << run.total_net_pay << "\n";
  return true;
}

// ---------------------------------------------------------------------------
// AI insights
// ---------------------------------------------------------------------------

AIDataInsight ExecutiveDesktopApp::RunAIDataProcessing(const std::string& analysis_type,
                                                       const std::string& /*unit_id*/) {
  AIDataInsight insight = RunCannedAnalysis(analysis_type);
  // The accuracy prints in the stream's current number format.
  std::cout << "[AI LAPTOP ENGINE] Pengolahan Data (" << insight.analysis_type
            << ") Selesai diproses dengan Akurasi " << insight.accuracy_percent << "%\n";
  return insight;
}

void ExecutiveDesktopApp::RenderAIInsightsDashboard(const AIDataInsight& insight) const {
  RenderInsightDashboard(insight);
}

}  // namespace Veltaro
