// The synchronised lists and the workflows on them.
#include "client/workflows/workflows.h"

#include <utility>

#include "client/common/clock.h"
#include "client/common/find_by_id.h"
#include "client/session/roles.h"

namespace Veltaro {
namespace {

// The session carries no estate of its own; sent messages fall back to this.
constexpr char kDefaultEstateId[] = "ESTATE_01";
// Every sent message carries this send time; only its id reads the clock.
constexpr char kFixedSentAt[] = "2026-11-05 23:45:00";
// "🚨 [ALERT LAPANGAN] ": U+1F6A8, spelled as bytes so that the source
// encoding cannot change it.
constexpr char kFieldAlertPrefix[] = "\xF0\x9F\x9A\xA8 [ALERT LAPANGAN] ";

}  // namespace

// Taken by value, so each list of the dataset is moved in whole rather than copied element by
// element.
void Workflows::Replace(ServerDataset data) {
  attendances_ = std::move(data.attendances);
  submissions_ = std::move(data.submissions);
  whistleblower_reports_ = std::move(data.whistleblower_incidents);
  messages_ = std::move(data.operational_messages);
}

void Workflows::Forget() {
  attendances_.clear();
  submissions_.clear();
  whistleblower_reports_.clear();
  messages_.clear();
}

// The returned pointer points into the submission list, so it stays usable only until Replace,
// Forget or another change that reallocates that list.
const SubmissionRecord* Workflows::SetSubmissionStatus(const std::string& id,
                                                       const std::string& status) {
  SubmissionRecord* found = FindFirstById(submissions_, id);
  if (found != nullptr) found->status = status;
  return found;
}

// With duplicate ids only the first report from the front changes; later ones keep their old
// status.
bool Workflows::SetReportStatus(const std::string& id, const std::string& status) {
  WhistleblowerIncident* found = FindFirstById(whistleblower_reports_, id);
  if (found == nullptr) return false;
  found->status = status;
  return true;
}

void Workflows::Post(OperationalMessage message) {
  // Inserting at the front shifts every stored message, so each post costs time linear in the
  // message count, and Messages lists the newest post first.
  messages_.insert(messages_.begin(), std::move(message));
}

std::vector<OperationalMessage> Workflows::Messages(const std::string& target_role,
                                                    bool unread_only) const {
  std::vector<OperationalMessage> listed;
  for (const OperationalMessage& message : messages_) {
    // A filter of "ALL" lists every message; any other filter, say "HRD", lists messages to "HRD"
    // and to "ALL" but skips those to any other role.
    const bool addressed = target_role == kEveryRole || message.target_role == kEveryRole ||
                           message.target_role == target_role;
    if (addressed && (!unread_only || !message.is_read)) listed.push_back(message);
  }
  return listed;
}

// Marking an already read message again changes nothing and still returns true.
bool Workflows::MarkRead(const std::string& id) {
  OperationalMessage* found = FindFirstById(messages_, id);
  if (found == nullptr) return false;
  found->is_read = true;
  return true;
}

OperationalMessage SentMessage(const UserSession& session, const std::string& target_role,
                               const std::string& message_type, const std::string& title,
                               const std::string& content, const std::string& priority) {
  OperationalMessage message;
  message.id = NanosecondId("msg_vt_");
  message.company_id = session.company_id;
  message.estate_id = session.estate_id.empty() ? kDefaultEstateId : session.estate_id;
  message.sender_name = session.display_name;
  message.sender_role = RoleText(session.role);
  message.target_role = target_role;
  message.message_type = message_type;
  message.title = title;
  message.content = content;
  message.priority = priority;
  // Every message shares this time, so only list order tells which was sent later.
  message.sent_at = kFixedSentAt;
  // A new message passes the unread_only filter until MarkRead is called on its id.
  message.is_read = false;
  return message;
}

// The prefix is plain bytes, so "Banjir" becomes the mark followed directly by "Banjir".
std::string FieldAlertTitle(const std::string& title) { return kFieldAlertPrefix + title; }

}  // namespace Veltaro
