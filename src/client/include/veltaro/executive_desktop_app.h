// The Veltaro executive desktop client: the client object with its login
// session, the simulated platform server it synchronises from, and the
// records it works on.
//
// Normal output goes to standard output and refusals to standard error, as
// whole lines. Nothing here throws on bad input.
#ifndef VELTARO_EXECUTIVE_DESKTOP_APP_H_
#define VELTARO_EXECUTIVE_DESKTOP_APP_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veltaro/ai_insight.h"
#include "veltaro/backup.h"
#include "veltaro/finance.h"
#include "veltaro/platform_server.h"
#include "veltaro/records.h"
#include "veltaro/session.h"

namespace brevimo_files {
class CommittedFile;
enum class ReadOutcome;
}  // namespace brevimo_files

namespace Veltaro {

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
  const UserSession& CurrentSession() const { return session_; }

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
  const LocalBackupDump& LoadedBackupDump() const { return backup_dump_; }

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
  // LoadBackupText loads the backup |text| read from |path| with |outcome|
  // (|error_number|, the system's reason when it could not be read), or
  // says why not.
  bool LoadBackupText(const std::string& path, brevimo_files::ReadOutcome outcome, int error_number,
                      const std::string& text);
  // ForgetSessionData empties the synchronised lists and the loaded backup
  // dump, so that nothing of one session is seen by the next.
  void ForgetSessionData();

  std::string server_url_;
  UserSession session_;
  LocalBackupDump backup_dump_;
  // The backup the last export put in place, its folder held open.
  std::shared_ptr<const brevimo_files::CommittedFile> committed_backup_;
  std::vector<AttendanceRecord> attendances_;
  std::vector<SubmissionRecord> submissions_;
  std::vector<WhistleblowerIncident> whistleblower_incidents_;
  std::vector<OperationalMessage> operational_messages_;
  SimulatedPlatformServer server_;
  SessionClock session_clock_;
};

}  // namespace Veltaro

#endif  // VELTARO_EXECUTIVE_DESKTOP_APP_H_
