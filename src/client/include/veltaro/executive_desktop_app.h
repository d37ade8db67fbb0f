// The Veltaro executive desktop client: the client object with its login
// session, the simulated platform server it synchronises from, and the
// records it works on.
//
// Normal output goes to standard output and refusals to standard error, as
// whole lines, each written once by the operation the caller called; a
// refused or failed operation changes nothing. Nothing here throws on bad
// input.
//
// The session guard: without a live session (logged in, its token still
// valid) SyncDataWithServer and ApproveSubmission refuse with
// kInvalidSessionMessage, ExportLocalDisasterBackup and the inbox operations
// with a message of their own, and the sending and finance operations
// silently.
#ifndef VELTARO_EXECUTIVE_DESKTOP_APP_H_
#define VELTARO_EXECUTIVE_DESKTOP_APP_H_

#include <memory>
#include <string>
#include <vector>

#include "veltaro/ai_insight.h"
#include "veltaro/backup.h"
#include "veltaro/finance.h"
#include "veltaro/platform_server.h"
#include "veltaro/records.h"
#include "veltaro/session.h"

namespace Veltaro {

class ExecutiveDesktopApp {
 public:
  // Connects (in name only) to the server at |url|, with the built-in
  // accounts.
  explicit ExecutiveDesktopApp(const std::string& url);
  // Connects to |platform|, which knows its own accounts.
  ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform);
  // Also times sessions by |clock| instead of the system clock (an empty
  // function means the system clock), so that tests can move time.
  ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform, SessionClock clock);

  ~ExecutiveDesktopApp();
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
  const UserSession& CurrentSession() const;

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
  // LoadCommittedDisasterBackup reads back the backup that the last export
  // of this object wrote: that very file, through the folder it was
  // written in, while its name still holds it. False, with an error line,
  // when there is none (no export, or a failed or refused one) or it
  // cannot be read; nothing else at the name is ever loaded.
  bool LoadCommittedDisasterBackup();
  void RenderDisasterRecoveryStatus() const;
  const LocalBackupDump& LoadedBackupDump() const;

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
  // Impl holds the client's state and its features' objects (session,
  // synchronised lists, backup store and dump, platform); the methods above
  // guard, delegate to them and report.
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Veltaro

#endif  // VELTARO_EXECUTIVE_DESKTOP_APP_H_
