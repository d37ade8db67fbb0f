// The client object, its login session and the session guard.
#include <iostream>
#include <utility>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "client/clock.h"
#include "client/executive_desktop_app.h"

namespace Veltaro {

const char kInvalidSessionMessage[] = "[ERROR] Sesi tidak valid. Silakan login terlebih dahulu.\n";

namespace {

// Sessions last eight hours.
constexpr std::int64_t kSessionLifetimeSeconds = std::int64_t{8} * 60 * 60;

// One refusal for every failed check, so that it tells nothing about which
// of account, password or role was wrong.
constexpr char kLoginRefused[] = "[ERROR] Login ditolak: kredensial tidak valid.\n";

const char* DisplayNameFor(UserRole role) {
  switch (role) {
    case UserRole::DIREKTUR:
      return "Direktur Utama PT";
    case UserRole::HRD:
      return "Manajer HRD PT";
    default:
      return "Pimpinan Operasional";
  }
}

}  // namespace

bool IsConfidentialRole(UserRole role) {
  return role == UserRole::SUPER_ADMIN || role == UserRole::DIREKTUR || role == UserRole::HRD;
}

ExecutiveDesktopApp::ExecutiveDesktopApp(const std::string& url)
    : ExecutiveDesktopApp(url, SimulatedPlatformServer()) {}

ExecutiveDesktopApp::ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform)
    : ExecutiveDesktopApp(url, std::move(platform), SecondsSinceEpoch) {}

ExecutiveDesktopApp::ExecutiveDesktopApp(const std::string& url, SimulatedPlatformServer platform,
                                         SessionClock clock)
    : server_url(url),
      server(std::move(platform)),
      session_clock(clock ? std::move(clock) : SessionClock(SecondsSinceEpoch)) {}

std::string ExecutiveDesktopApp::RoleToString(UserRole role) const {
  switch (role) {
    case UserRole::SUPER_ADMIN:
      return "SUPER_ADMIN";
    case UserRole::DIREKTUR:
      return "DIREKTUR";
    case UserRole::HRD:
      return "HRD";
    case UserRole::MANAGER:
      return "MANAGER";
    case UserRole::SUPERVISOR:
      return "SUPERVISOR";
    case UserRole::AUDITOR:
      return "AUDITOR";
    case UserRole::QC_QA:
      return "QC_QA";
    default:
      return "KARYAWAN";
  }
}

bool ExecutiveDesktopApp::Login(const std::string& company_id, const std::string& user_id,
                                const std::string& password, UserRole role) {
  if (company_id.empty() || user_id.empty()) {
    std::cerr << "[ERROR] Company ID dan User ID tidak boleh kosong.\n";
    return false;
  }
  // The password is verified before anything else is judged, against a
  // dummy hash when the account does not exist, so that every refusal costs
  // the same work and its timing tells no more than its message.
  const ServerAccount* account = server.FindAccount(company_id, user_id);
  const bool password_matches = brevimo::SecureAuthEngine::verify_password(
      password, account != nullptr ? account->password_hash : server.DummyPasswordHash());
  if (account == nullptr || account->role != role || !password_matches) {
    std::cerr << kLoginRefused;
    return false;
  }

  // A login as someone else forgets what the live session held. Without a
  // live session there is nothing of one left: a logout has already
  // forgotten it, and a backup read offline, before anyone logged in, stays
  // for whoever logs in.
  const bool someone_else =
      session.is_authenticated &&
      (session.company_id != company_id || session.user_id != user_id || session.role != role);
  if (someone_else) ForgetSessionData();

  const std::string role_text = RoleToString(role);
  session.company_id = company_id;
  session.user_id = user_id;
  session.role = role;
  session.display_name = DisplayNameFor(role);
  session.session_token = brevimo::SecureAuthEngine::create_session_token(
      user_id, role_text, company_id, kSessionLifetimeSeconds, session_clock());
  session.is_authenticated = true;

  std::cout << "[SUCCESS] Login Executive Berhasil! Selamat datang, " << session.display_name
            << " (" << role_text << ") di PT " << session.company_id << "\n";
  return true;
}

void ExecutiveDesktopApp::Logout() {
  EndSession();
  std::cout << "[INFO] User Executive telah logout.\n";
}

void ExecutiveDesktopApp::EndSession() {
  session.is_authenticated = false;
  // The token is a bearer credential until it expires.
  brevimo::crypto::secure_wipe(session.session_token.data(), session.session_token.size());
  session.session_token.clear();
  ForgetSessionData();
}

void ExecutiveDesktopApp::ForgetSessionData() {
  backup_dump = LocalBackupDump{};
  attendances.clear();
  submissions.clear();
  whistleblower_incidents.clear();
  operational_messages.clear();
}

bool ExecutiveDesktopApp::SessionTokenHolds() const {
  const brevimo::SessionPayload payload =
      brevimo::SecureAuthEngine::verify_session_token(session.session_token, session_clock());
  return payload.valid && payload.user_id == session.user_id &&
         payload.role == RoleToString(session.role) && payload.company_id == session.company_id;
}

bool ExecutiveDesktopApp::HasValidSession(std::string_view refusal) {
  if (session.is_authenticated) {
    if (SessionTokenHolds()) return true;
    // Expired, or signed under a key that is no longer in force.
    EndSession();
  }
  if (!refusal.empty()) std::cerr << refusal;
  return false;
}

}  // namespace Veltaro
