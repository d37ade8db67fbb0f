// Executive announcements, operational messages and field alerts, and the
// listing and read marks of the message list.
#include <algorithm>
#include <iostream>
#include <utility>

#include "app/clock.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

// The session carries no estate of its own; sent messages fall back to this.
constexpr char kDefaultEstateId[] = "ESTATE_01";
// Every sent message carries this send time; only its id reads the clock.
constexpr char kFixedSentAt[] = "2026-11-05 23:45:00";
// "🚨 [ALERT LAPANGAN] ": U+1F6A8, spelled as bytes so that the source
// encoding cannot change it.
constexpr char kFieldAlertPrefix[] = "\xF0\x9F\x9A\xA8 [ALERT LAPANGAN] ";
constexpr char kEveryRole[] = "ALL";

}  // namespace

// The three sending operations refuse silently without a login: field units
// never see a trace of a send that was not made.

bool ExecutiveDesktopApp::BroadcastExecutiveAnnouncement(const std::string& title,
                                                         const std::string& /*content*/,
                                                         const std::string& priority) {
  if (!HasValidSession({})) return false;
  // Announcements go straight to the devices; the client keeps no copy.
  std::cout << "[BROADCAST EXEC] Pengumuman '" << title << "' [" << priority
            << "] berhasil disiarkan oleh " << session_.display_name
            << " ke seluruh HP Android & Web Dashboards!\n";
  return true;
}

bool ExecutiveDesktopApp::SendOperationalMessage(const std::string& target_role,
                                                 const std::string& message_type,
                                                 const std::string& title,
                                                 const std::string& content,
                                                 const std::string& priority) {
  if (!HasValidSession({})) return false;

  OperationalMessage message;
  message.id = NanosecondId("msg_vt_");
  message.company_id = session_.company_id;
  message.estate_id = session_.estate_id.empty() ? kDefaultEstateId : session_.estate_id;
  message.sender_name = session_.display_name;
  message.sender_role = RoleToString(session_.role);
  message.target_role = target_role;
  message.message_type = message_type;
  message.title = title;
  message.content = content;
  message.priority = priority;
  message.sent_at = kFixedSentAt;
  message.is_read = false;

  // Newest first: a sent message stands ahead of everything already listed.
  operational_messages_.insert(operational_messages_.begin(), std::move(message));

  std::cout << "[MSG OUT] Pesan '" << title << "' dikirim ke #" << message_type << " -> "
            << target_role << " [" << priority << "]\n";
  return true;
}

bool ExecutiveDesktopApp::BroadcastFieldAlert(const std::string& title, const std::string& content,
                                              const std::string& /*estate_id*/) {
  // Checked here too, so that nothing is built for a refused alert.
  if (!HasValidSession({})) return false;
  return SendOperationalMessage(kEveryRole, "FIELD_ALERT", kFieldAlertPrefix + title, content,
                                "CRITICAL_CITO");
}

std::vector<OperationalMessage> ExecutiveDesktopApp::GetOperationalMessages(
    const std::string& target_role, bool unread_only) const {
  std::vector<OperationalMessage> listed;
  for (const OperationalMessage& message : operational_messages_) {
    const bool addressed = target_role == kEveryRole || message.target_role == kEveryRole ||
                           message.target_role == target_role;
    if (addressed && (!unread_only || !message.is_read)) listed.push_back(message);
  }
  return listed;
}

bool ExecutiveDesktopApp::MarkMessageRead(const std::string& message_id) {
  const auto found =
      std::find_if(operational_messages_.begin(), operational_messages_.end(),
                   [&](const OperationalMessage& message) { return message.id == message_id; });
  if (found == operational_messages_.end()) return false;

  found->is_read = true;
  std::cout << "[MSG READ] Pesan ID " << message_id << " telah ditandai dibaca.\n";
  return true;
}

}  // namespace Veltaro
