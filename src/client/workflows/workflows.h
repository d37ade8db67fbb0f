// The executive's workflows on the synchronised lists: deciding on
// submissions, steering whistleblower investigations, and sending, listing
// and marking operational messages.
#ifndef VELTARO_CLIENT_WORKFLOWS_WORKFLOWS_H_
#define VELTARO_CLIENT_WORKFLOWS_WORKFLOWS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "veltaro/platform_server.h"
#include "veltaro/records.h"
#include "veltaro/session.h"

namespace Veltaro {

// The target role that addresses every role, and passes every role filter.
inline constexpr char kEveryRole[] = "ALL";
// A field alert is a critical message to everyone.
inline constexpr char kFieldAlertType[] = "FIELD_ALERT";
inline constexpr char kFieldAlertPriority[] = "CRITICAL_CITO";

// Workflows holds the four lists a synchronisation fills and works on them.
// A lookup by id takes the first match from the front. It checks no session
// or role and prints nothing: the client guards and reports.
class Workflows {
 public:
  // Replace puts |data| in place of all four lists: nothing is merged, so
  // what was changed or sent since the last synchronisation is gone.
  void Replace(ServerDataset data);
  // Forget empties the four lists.
  void Forget();

  const std::vector<AttendanceRecord>& attendances() const { return attendances_; }
  const std::vector<SubmissionRecord>& submissions() const { return submissions_; }
  const std::vector<WhistleblowerIncident>& whistleblower_reports() const {
    return whistleblower_reports_;
  }
  std::size_t message_count() const { return messages_.size(); }

  // SetSubmissionStatus stores |status| in the submission |id| and returns
  // it; null, with nothing changed, when no submission has that id.
  const SubmissionRecord* SetSubmissionStatus(const std::string& id, const std::string& status);

  // SetReportStatus stores |status| in the whistleblower report |id|; false,
  // with nothing changed, when no report has that id.
  bool SetReportStatus(const std::string& id, const std::string& status);

  // Post puts |message| ahead of every message listed: newest first.
  void Post(OperationalMessage message);

  // Messages returns copies of the messages addressed to |target_role|
  // ("ALL" for every one: a message to "ALL" is addressed to every role),
  // only the unread ones when |unread_only|, in list order.
  std::vector<OperationalMessage> Messages(const std::string& target_role, bool unread_only) const;

  // MarkRead marks the message |id| read; false when no message has that id.
  bool MarkRead(const std::string& id);

 private:
  std::vector<AttendanceRecord> attendances_;
  std::vector<SubmissionRecord> submissions_;
  std::vector<WhistleblowerIncident> whistleblower_reports_;
  std::vector<OperationalMessage> messages_;
};

// SentMessage builds the message that the executive of |session| sends:
// sender and company from the session, a "msg_vt_" id from the clock, a
// fixed send time, unread.
OperationalMessage SentMessage(const UserSession& session, const std::string& target_role,
                               const std::string& message_type, const std::string& title,
                               const std::string& content, const std::string& priority);

// FieldAlertTitle returns |title| behind the field alert's mark,
// "🚨 [ALERT LAPANGAN] ".
std::string FieldAlertTitle(const std::string& title);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_WORKFLOWS_WORKFLOWS_H_
