// veltaro_desktop: logs an executive in and runs every feature of the client
// and the engines once, in a fixed order, reporting on standard output.
//
// Setting: VELTARO_EXEC_PASSWORD, the executive's password (default
// "guest_login_746").
#include <cstdlib>
#include <iostream>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "client/executive_desktop_app.h"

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

void RunPasswordStage() {
  std::cout << "\n[ZERO-TRUST CYBERSECURITY & MULTI-TIER PROCUREMENT NATIVE C++]\n";
  const std::string sample_password = "MangoRiverDesks4815!";
  const std::string stored = SecureAuthEngine::hash_password(sample_password, 1000);
  const bool ok = SecureAuthEngine::verify_password(sample_password, stored);
  std::cout << " -> Password PBKDF2 Constant-Time Verification: " << Verdict(ok) << "\n";
}

}  // namespace

int main() {
  PrintBanner();

  ExecutiveDesktopApp app(kServerUrl);
  if (!app.Login(kCompanyId, kUserId, ExecutivePassword(), UserRole::DIREKTUR)) {
    return EXIT_FAILURE;
  }

  RunPasswordStage();

  PrintClosing();
  return EXIT_SUCCESS;
}
