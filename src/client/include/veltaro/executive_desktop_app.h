// The Veltaro executive desktop client: the client object with its login
// session, the simulated platform server it synchronises from, and the
// records it works on.
//
// Normal output goes to standard output and refusals to standard error, as
// whole lines. Nothing here throws on bad input.
#ifndef VELTARO_CLIENT_EXECUTIVE_DESKTOP_APP_H_
#define VELTARO_CLIENT_EXECUTIVE_DESKTOP_APP_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Veltaro {

// ---------------------------------------------------------------------------
// Session and roles
// ---------------------------------------------------------------------------

enum class UserRole : std::int32_t {
  SUPER_ADMIN = 0,
  DIREKTUR = 1,
  HRD = 2,
  MANAGER = 3,
  SUPERVISOR = 4,
  AUDITOR = 5,
  QC_QA = 6,
  KARYAWAN = 7,
};

// IsConfidentialRole tells whether |role| may receive and handle whistleblower
// reports: SUPER_ADMIN, DIREKTUR and HRD.
bool IsConfidentialRole(UserRole role);

struct UserSession {
  std::string user_id;
  std::string display_name;
  std::string company_id;
  std::string estate_id;               // never set; sent messages then carry "ESTATE_01"
  UserRole role = UserRole::KARYAWAN;  // least privilege until the first login
  std::string session_token;
  bool is_authenticated = false;
};

// ---------------------------------------------------------------------------
// Synchronised records
// ---------------------------------------------------------------------------

struct AttendanceRecord {
  std::string id;
  std::string employee_id;
  std::string employee_name;
  std::string date;            // YYYY-MM-DD
  std::string check_in_time;   // HH:MM:SS
  std::string check_out_time;  // HH:MM:SS
  double latitude = 0.0;
  double longitude = 0.0;
  std::string status;
};

struct SubmissionRecord {
  std::string id;
  std::string employee_id;
  std::string employee_name;
  std::string type;
  std::string reason;
  std::string start_date;  // YYYY-MM-DD
  std::string end_date;    // YYYY-MM-DD
  double amount = 0.0;     // rupiah; 0 for a request without money
  std::string status;
};

struct WhistleblowerIncident {
  std::string id;
  std::string category;
  bool is_anonymous = false;
  std::string reporter_name;
  std::string description;
  std::string incident_date;  // YYYY-MM-DD
  std::string location;
  std::string status;
};

struct OperationalMessage {
  std::string id;
  std::string company_id;
  std::string estate_id;
  std::string sender_name;
  std::string sender_role;
  std::string target_role;  // "ALL" addresses every role
  std::string message_type;
  std::string title;
  std::string content;
  std::string priority;
  std::string sent_at;  // YYYY-MM-DD HH:MM:SS
  bool is_read = false;
};

// BackupWriteOutcome is how a backup export ended.
enum class BackupWriteOutcome {
  kWritten,            // the new backup is in place, and durably so
  kNotWritten,         // the earlier file, if any, is as it was
  kWrittenNotDurable,  // the new backup is in place, but its folder could
                       // not be synced: it may not survive a power cut
};

// LocalBackupDump is the disaster-recovery dump last read from a backup file.
struct LocalBackupDump {
  std::string backup_id;
  std::string company_id;
  std::string backup_timestamp;
  std::string restore_mode;
  std::uint64_t total_users = 0;
  std::uint64_t total_attendances = 0;
  std::uint64_t total_submissions = 0;
  std::uint64_t total_whistleblower_reports = 0;
  bool is_loaded = false;
};

// ---------------------------------------------------------------------------
// Finance and AI records
// ---------------------------------------------------------------------------

struct ProductionCostInput {
  std::string cost_id;
  std::string block_id;
  std::string extra_text;  // read by no operation
  std::string commodity;
  double labor_cost = 0.0;
  double fuel_cost = 0.0;
  double other_cost_1 = 0.0;
  double other_cost_2 = 0.0;
  double other_cost_3 = 0.0;
  double extra_amount = 0.0;  // read by no operation
};

struct EconomicEvaluationReport {
  std::string company_id;
  std::string commodity;
  double total_production = 0.0;
  double market_price = 0.0;
  double gross_revenue = 0.0;
  double total_production_cost = 0.0;
  double net_profit = 0.0;
  double margin_percent = 0.0;
  double cost_per_unit = 0.0;
  std::string feasibility_status;
};

struct PayRateConfig {
  std::string rate_id;
  std::string division_id;
  std::string department;
  std::string rate_name;
  std::string rate_unit;
  double rate_amount = 0.0;
  std::string cargo_type;
};

struct DepartmentPayrollEntry {
  std::string entry_id;
  std::string division_id;
  std::string department;
  std::string period;  // YYYY-MM
  std::string employee_id;
  std::string employee_name;
  std::int32_t days_worked = 0;
  double output_quantity = 0.0;
  double base_wage = 0.0;
  double premium = 0.0;
  double allowance = 0.0;
  double deduction = 0.0;
  double net_pay = 0.0;  // as the caller states it; not read
};

struct AIDataInsight {
  std::string job_id;
  std::string analysis_type;
  std::int32_t anomaly_count = 0;
  double forecast_yield = 0.0;
  double estimated_savings = 0.0;
  double accuracy_percent = 98.5;
  std::string summary;
  std::vector<std::string> recommendations;
};

// ---------------------------------------------------------------------------
// Simulated platform server
// ---------------------------------------------------------------------------

// ServerAccount is an account the platform knows. It holds a stored password
// hash in a form SecureAuthEngine::verify_password accepts ("$pbkdf2-sha256$..."
// for real accounts), never a password.
struct ServerAccount {
  std::string company_id;
  std::string user_id;
  UserRole role = UserRole::KARYAWAN;
  std::string password_hash;
};

// ServerDataset is what a synchronisation pulls from the platform.
struct ServerDataset {
  std::vector<AttendanceRecord> attendances;
  std::vector<SubmissionRecord> submissions;
  std::vector<WhistleblowerIncident> whistleblower_incidents;
  std::vector<OperationalMessage> operational_messages;
};

// SimulatedPlatformServer stands in for the platform's server: it knows its
// accounts and hands out a fixed dataset. No network access is made.
class SimulatedPlatformServer {
 public:
  // The built-in accounts: the scenario's director.
  SimulatedPlatformServer();
  explicit SimulatedPlatformServer(std::vector<ServerAccount> accounts);

  // FindAccount returns the account of |user_id| at |company_id|, or null.
  const ServerAccount* FindAccount(const std::string& company_id, const std::string& user_id) const;

  // DummyPasswordHash is a stored hash that no account has, made once with
  // the largest PBKDF2 iteration count among the accounts (or in the plain
  // SHA-256 form when none has one). A login for an account that does not
  // exist is verified against it, so that it costs what a wrong password
  // for the dearest real account costs.
  const std::string& DummyPasswordHash() const { return dummy_password_hash_; }

  // Dataset returns the fixed dataset for |company_id|; the whistleblower
  // report is included only when |include_confidential| is true.
  static ServerDataset Dataset(const std::string& company_id, bool include_confidential);

 private:
  std::vector<ServerAccount> accounts_;
  std::string dummy_password_hash_;
};

// ---------------------------------------------------------------------------
// The client
// ---------------------------------------------------------------------------

// SessionClock tells the time in whole seconds since the Unix epoch. The
// client issues and checks session tokens by it.
using SessionClock = std::function<std::int64_t()>;

class ExecutiveDesktopApp {
 public:
  // Connects (in name only) to |server_url| with the built-in accounts.
  explicit ExecutiveDesktopApp(const std::string& url);
  // Connects to |platform|, which knows its own accounts.
  ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform);
  // Also times sessions by |clock| instead of the system clock (an empty
  // function means the system clock), so that tests can move time.
  ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform, SessionClock clock);

  ExecutiveDesktopApp(const ExecutiveDesktopApp&) = delete;
  ExecutiveDesktopApp& operator=(const ExecutiveDesktopApp&) = delete;

  // Session.
  std::string RoleToString(UserRole role) const;
  // Login checks the account, its role and the password with the platform.
  // Every refusal prints the same line and costs the same password
  // verification. A login as anyone but the live session's own user, role
  // and company first forgets the synchronised lists and the loaded backup.
  bool Login(const std::string& company_id, const std::string& user_id, const std::string& password,
             UserRole role);
  // Logout ends the session and forgets its data; the identity stays shown.
  void Logout();
  const UserSession& CurrentSession() const { return session; }

  // Synchronisation and dashboard.
  bool SyncDataWithServer();
  std::vector<AttendanceRecord> GetCompanyAttendanceRecap() const;
  std::vector<SubmissionRecord> GetPendingSubmissions() const;
  void PrintExecutiveDashboardSummary() const;

  // Disaster-recovery backup. ExportDisasterBackup tells, beyond success,
  // whether a new backup is in place though its folder could not be synced
  // to the disk; ExportLocalDisasterBackup is true only for a durable one.
  BackupWriteOutcome ExportDisasterBackup(const std::string& path);
  bool ExportLocalDisasterBackup(const std::string& path);
  bool LoadDisasterBackupFromFile(const std::string& path);
  void RenderDisasterRecoveryStatus() const;
  const LocalBackupDump& LoadedBackupDump() const { return backup_dump; }

  // Workflows.
  bool ApproveSubmission(const std::string& submission_id, const std::string& new_status,
                         const std::string& note);
  std::vector<WhistleblowerIncident> GetConfidentialLaporPakInbox();
  bool UpdateWhistleblowerStatus(const std::string& report_id, const std::string& new_status,
                                 const std::string& note);
  bool BroadcastExecutiveAnnouncement(const std::string& title, const std::string& content,
                                      const std::string& priority);
  bool SendOperationalMessage(const std::string& target_role, const std::string& message_type,
                              const std::string& title, const std::string& content,
                              const std::string& priority);
  bool BroadcastFieldAlert(const std::string& title, const std::string& content,
                           const std::string& estate_id);
  std::vector<OperationalMessage> GetOperationalMessages(const std::string& target_role,
                                                         bool unread_only) const;
  bool MarkMessageRead(const std::string& message_id);

  // Admin and finance.
  bool InputProductionCost(const ProductionCostInput& input);
  EconomicEvaluationReport EvaluateEconomicValue(const std::string& commodity,
                                                 double market_price) const;
  void RenderAdminFinanceDashboard(const EconomicEvaluationReport& report) const;
  bool ConfigurePayRate(const PayRateConfig& config);
  bool ProcessDepartmentPayroll(const std::vector<DepartmentPayrollEntry>& entries);

  // AI insights.
  AIDataInsight RunAIDataProcessing(const std::string& analysis_type, const std::string& unit_id);
  void RenderAIInsightsDashboard(const AIDataInsight& insight) const;

 private:
  // The session guard shared by every operation that needs a login. A
  // session is live while its token verifies, by the session clock and the
  // current signing key, for the session's own user, role and company; a
  // session whose token no longer does is ended on the spot. Without a live
  // session the guard writes |refusal| to standard error (nothing when it is
  // empty) and returns false.
  bool HasValidSession(std::string_view refusal);
  // HasConfidentialAccess is the guard of the whistleblower reports: a live
  // session of a confidential role. Otherwise it writes |refusal| (the same
  // for both failures) to standard error and returns false.
  bool HasConfidentialAccess(std::string_view refusal);
  // SessionTokenHolds tells whether the session's token verifies now for the
  // session's own user, role and company.
  bool SessionTokenHolds() const;
  // EndSession ends the session as Logout does, without a word: the token is
  // cleared and so is all the session's data.
  void EndSession();
  // ForgetSessionData empties the synchronised lists and the loaded backup
  // dump, so that nothing of one session is seen by the next.
  void ForgetSessionData();

  std::string server_url;
  UserSession session;
  LocalBackupDump backup_dump;
  std::vector<AttendanceRecord> attendances;
  std::vector<SubmissionRecord> submissions;
  std::vector<WhistleblowerIncident> whistleblower_incidents;
  std::vector<OperationalMessage> operational_messages;
  SimulatedPlatformServer server;
  SessionClock session_clock;
};

// The guard's shared refusal, for the operations that use it.
extern const char kInvalidSessionMessage[];

// BackupFileNameFor returns the disaster-recovery backup file name of
// |company_id|, "backup_disaster_recovery_<company_id>.json", which stays in
// the working directory. An empty identifier, or one with any character but
// ASCII letters, digits, '_' and '-', gives nullopt.
std::optional<std::string> BackupFileNameFor(const std::string& company_id);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_EXECUTIVE_DESKTOP_APP_H_
