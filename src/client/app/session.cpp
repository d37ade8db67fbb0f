// The client object, its login session and the session guard.
#include <iostream>
#include <utility>

#include "app/clock.h"
#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "veltaro/executive_desktop_app.h"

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
    : server_url_(url),
      server_(std::move(platform)),
      session_clock_(clock ? std::move(clock) : SessionClock(SecondsSinceEpoch)) {}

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
  const ServerAccount* account = server_.FindAccount(company_id, user_id);
  const bool password_matches = brevimo::SecureAuthEngine::verify_password(
      password, account != nullptr ? account->password_hash : server_.DummyPasswordHash());
  if (account == nullptr || account->role != role || !password_matches) {
    std::cerr << kLoginRefused;
    return false;
  }

  // A login as someone else forgets what the live session held. Without a
  // live session there is nothing of one left: a logout has already
  // forgotten it, and a backup read offline, before anyone logged in, stays
  // for whoever logs in.
  const bool someone_else =
      session_.is_authenticated &&
      (session_.company_id != company_id || session_.user_id != user_id || session_.role != role);
  if (someone_else) ForgetSessionData();

  const std::string role_text = RoleToString(role);
  session_.company_id = company_id;
  session_.user_id = user_id;
  session_.role = role;
  session_.display_name = DisplayNameFor(role);
  session_.session_token = brevimo::SecureAuthEngine::create_session_token(
      user_id, role_text, company_id, kSessionLifetimeSeconds, session_clock_());
  session_.is_authenticated = true;

  std::cout << "[SUCCESS] Login Executive Berhasil! Selamat datang, " << session_.display_name
            << " (" << role_text << ") di PT " << session_.company_id << "\n";
  return true;
}

void ExecutiveDesktopApp::Logout() {
  EndSession();
  std::cout << "[INFO] User Executive telah logout.\n";
}

void ExecutiveDesktopApp::EndSession() {
  session_.is_authenticated = false;
  // The token is a bearer credential until it expires.
  brevimo::crypto::secure_wipe(session_.session_token.data(), session_.session_token.size());
  session_.session_token.clear();
  ForgetSessionData();
}

void ExecutiveDesktopApp::ForgetSessionData() {
  backup_dump_ = LocalBackupDump{};
  attendances_.clear();
  submissions_.clear();
  whistleblower_incidents_.clear();
  operational_messages_.clear();
}

bool ExecutiveDesktopApp::SessionTokenHolds() const {
  const brevimo::SessionPayload payload =
      brevimo::SecureAuthEngine::verify_session_token(session_.session_token, session_clock_());
  return payload.valid && payload.user_id == session_.user_id &&
         payload.role == RoleToString(session_.role) && payload.company_id == session_.company_id;
}

bool ExecutiveDesktopApp::HasValidSession(std::string_view refusal) {
  if (session_.is_authenticated) {
    if (SessionTokenHolds()) return true;
    // Expired, or signed under a key that is no longer in force.
    EndSession();
  }
  if (!refusal.empty()) std::cerr << refusal;
  return false;
}

}  // namespace Veltaro
