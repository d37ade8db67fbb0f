// Login, logout, roles and the checked credentials of the simulated platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "client/executive_desktop_app.h"
#include "support/capture.h"

namespace Veltaro {
namespace {

using brevimo::SecureAuthEngine;
using veltaro_test::CapturedOutput;

constexpr char kCompany[] = "PT_TEST_01";
// One refusal text for every credential failure, so an unknown user, a wrong password and a wrong
// role look alike to the caller.
constexpr char kRefused[] = "[ERROR] Login ditolak: kredensial tidak valid.\n";
// Reported instead when the company or user id is empty.
constexpr char kEmptyIds[] = "[ERROR] Company ID dan User ID tidak boleh kosong.\n";

// One account per role; each password is the user id with "-pw". The plain
// SHA-256 stored form keeps the tests fast.
SimulatedPlatformServer TestServer() {
  // Beside the eight role accounts, 'nopw' stores the SHA-256 of the empty string and 'pbkdf2' a
  // PBKDF2 hash with 1,000 iterations, so Login is tried against both stored forms.
  std::vector<ServerAccount> accounts;
  const struct {
    const char* user;
    UserRole role;
  } kUsers[] = {
      {"root", UserRole::SUPER_ADMIN}, {"dir", UserRole::DIREKTUR},   {"hrd", UserRole::HRD},
      {"mgr", UserRole::MANAGER},      {"spv", UserRole::SUPERVISOR}, {"aud", UserRole::AUDITOR},
      {"qc", UserRole::QC_QA},         {"emp", UserRole::KARYAWAN},
  };
  for (const auto& user : kUsers) {
    accounts.push_back(
        {kCompany, user.user, user.role, SecureAuthEngine::sha256(std::string(user.user) + "-pw")});
  }
  // Lets an empty password succeed for this account, while an empty password for 'dir' is refused.
  accounts.push_back({kCompany, "nopw", UserRole::MANAGER, SecureAuthEngine::sha256("")});
  accounts.push_back(
      {kCompany, "pbkdf2", UserRole::DIREKTUR, SecureAuthEngine::hash_password("s3cret", 1000)});
  return SimulatedPlatformServer(std::move(accounts));
}

class SessionTest : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each TEST_F, so every test starts from a fresh app and server.
  ExecutiveDesktopApp app{"http://localhost:3000", TestServer()};
};

// DIREKTUR and HRD have their own display names; every other role is greeted as 'Pimpinan
// Operasional'. The token is checked by verifying it back: its role text is RoleToString of the
// role and it lasts 28,800 seconds, eight hours.
TEST_F(SessionTest, GreetsEachRoleWithItsDisplayNameAndSignsAToken) {
  const struct {
    const char* user;
    UserRole role;
    const char* greeting;
  } kCases[] = {
      {"root", UserRole::SUPER_ADMIN, "Pimpinan Operasional (SUPER_ADMIN)"},
      {"dir", UserRole::DIREKTUR, "Direktur Utama PT (DIREKTUR)"},
      {"hrd", UserRole::HRD, "Manajer HRD PT (HRD)"},
      {"mgr", UserRole::MANAGER, "Pimpinan Operasional (MANAGER)"},
      {"spv", UserRole::SUPERVISOR, "Pimpinan Operasional (SUPERVISOR)"},
      {"aud", UserRole::AUDITOR, "Pimpinan Operasional (AUDITOR)"},
      {"qc", UserRole::QC_QA, "Pimpinan Operasional (QC_QA)"},
      {"emp", UserRole::KARYAWAN, "Pimpinan Operasional (KARYAWAN)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user);
    CapturedOutput output;
    // The same app logs in again for each role with no logout in between, so each login replaces
    // the last; ASSERT ends the whole test on the first failure.
    ASSERT_TRUE(app.Login(kCompany, c.user, std::string(c.user) + "-pw", c.role));
    EXPECT_EQ(output.Out(), std::string("[SUCCESS] Login Executive Berhasil! Selamat datang, ") +
                                c.greeting + " di PT PT_TEST_01\n");
    EXPECT_EQ(output.Err(), "");

    const UserSession& session = app.CurrentSession();
    EXPECT_TRUE(session.is_authenticated);
    EXPECT_EQ(session.user_id, c.user);
    EXPECT_EQ(session.company_id, kCompany);
    EXPECT_EQ(session.role, c.role);
    // Login leaves estate_id empty for these accounts.
    EXPECT_EQ(session.estate_id, "");

    const brevimo::SessionPayload payload =
        SecureAuthEngine::verify_session_token(session.session_token);
    EXPECT_TRUE(payload.valid);
    EXPECT_EQ(payload.user_id, c.user);
    EXPECT_EQ(payload.role, app.RoleToString(c.role));
    EXPECT_EQ(payload.company_id, kCompany);
    EXPECT_EQ(payload.expires_at - payload.issued_at, 28800);
  }
}

TEST_F(SessionTest, AcceptsPbkdf2StoredHashesAndEmptyPasswords) {
  CapturedOutput output;
  EXPECT_TRUE(app.Login(kCompany, "pbkdf2", "s3cret", UserRole::DIREKTUR));
  EXPECT_TRUE(app.Login(kCompany, "nopw", "", UserRole::MANAGER));
  EXPECT_EQ(output.Err(), "");
}

TEST_F(SessionTest, RefusesBadCredentialsWithOneMessageAndKeepsTheSession) {
  const struct {
    const char* name;
    const char* company;
    const char* user;
    const char* password;
    UserRole role;
    const char* message;
  } kCases[] = {
      {"empty company", "", "dir", "dir-pw", UserRole::DIREKTUR, kEmptyIds},
      {"empty user", kCompany, "", "dir-pw", UserRole::DIREKTUR, kEmptyIds},
      {"unknown user", kCompany, "ghost", "dir-pw", UserRole::DIREKTUR, kRefused},
      {"other company", "PT_OTHER", "dir", "dir-pw", UserRole::DIREKTUR, kRefused},
      {"wrong password", kCompany, "dir", "wrong", UserRole::DIREKTUR, kRefused},
      {"password case", kCompany, "dir", "DIR-PW", UserRole::DIREKTUR, kRefused},
      {"empty password", kCompany, "dir", "", UserRole::DIREKTUR, kRefused},
      {"wrong pbkdf2 password", kCompany, "pbkdf2", "s3creT", UserRole::DIREKTUR, kRefused},
      {"role not the account's", kCompany, "mgr", "mgr-pw", UserRole::DIREKTUR, kRefused},
      {"role out of range", kCompany, "emp", "emp-pw", static_cast<UserRole>(42), kRefused},
  };
  // Each case runs twice on a fresh client, once alone and once after a valid HRD login; a refused
  // login must leave every session field as it was.
  for (bool logged_in_before : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (logged_in_before ? " (after a login)" : ""));
      ExecutiveDesktopApp client("http://localhost:3000", TestServer());
      CapturedOutput output;
      if (logged_in_before) {
        ASSERT_TRUE(client.Login(kCompany, "hrd", "hrd-pw", UserRole::HRD));
      }
      // Copied, not referenced, because after names the same session object and would change with
      // it.
      const UserSession before = client.CurrentSession();
      // Drops the HRD greeting so only the refusal is compared.
      output.Clear();

      EXPECT_FALSE(client.Login(c.company, c.user, c.password, c.role));
      // Refusals go to standard error only, with nothing on standard output.
      EXPECT_EQ(output.Err(), c.message);
      EXPECT_EQ(output.Out(), "");

      const UserSession& after = client.CurrentSession();
      EXPECT_EQ(after.is_authenticated, before.is_authenticated);
      EXPECT_EQ(after.user_id, before.user_id);
      EXPECT_EQ(after.company_id, before.company_id);
      EXPECT_EQ(after.display_name, before.display_name);
      EXPECT_EQ(after.role, before.role);
      EXPECT_EQ(after.session_token, before.session_token);
    }
  }
}

// The second login needs no logout and overwrites user, display name and role.
TEST_F(SessionTest, SecondLoginReplacesTheFirst) {
  CapturedOutput output;
  ASSERT_TRUE(app.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
  ASSERT_TRUE(app.Login(kCompany, "mgr", "mgr-pw", UserRole::MANAGER));
  EXPECT_EQ(app.CurrentSession().user_id, "mgr");
  EXPECT_EQ(app.CurrentSession().display_name, "Pimpinan Operasional");
  EXPECT_EQ(app.CurrentSession().role, UserRole::MANAGER);
}

// Logout only clears authentication and the token; user, company, display name and role stay.
TEST_F(SessionTest, LogoutClearsTheTokenAndKeepsTheIdentity) {
  CapturedOutput output;
  app.Logout();  // without a login it reports all the same
  ASSERT_TRUE(app.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
  output.Clear();

  app.Logout();
  EXPECT_EQ(output.Out(), "[INFO] User Executive telah logout.\n");
  const UserSession& session = app.CurrentSession();
  EXPECT_FALSE(session.is_authenticated);
  EXPECT_EQ(session.session_token, "");
  EXPECT_EQ(session.user_id, "dir");
  EXPECT_EQ(session.company_id, kCompany);
  EXPECT_EQ(session.display_name, "Direktur Utama PT");
  EXPECT_EQ(session.role, UserRole::DIREKTUR);
}

// Values 0 to 7 map to the role names in order; anything else, including 8, -1 and the int32
// maximum, comes back as KARYAWAN.
TEST(RoleToStringTest, NamesEveryRoleAndFallsBackToKaryawan) {
  // An empty account list is enough because RoleToString needs no login.
  const ExecutiveDesktopApp app("http://localhost:3000",
                                SimulatedPlatformServer(std::vector<ServerAccount>{}));
  const struct {
    std::int32_t value;
    const char* text;
  } kCases[] = {
      {0, "SUPER_ADMIN"}, {1, "DIREKTUR"},          {2, "HRD"},
      {3, "MANAGER"},     {4, "SUPERVISOR"},        {5, "AUDITOR"},
      {6, "QC_QA"},       {7, "KARYAWAN"},          {8, "KARYAWAN"},
      {-1, "KARYAWAN"},   {2147483647, "KARYAWAN"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(app.RoleToString(static_cast<UserRole>(c.value)), c.text);
  }
}

// The built-in director must be stored in PBKDF2 form with at least 100,000 iterations and be
// found only under its exact company and user id.
TEST(PlatformAccountsTest, BuiltInDirectorIsStoredAsAStrongHash) {
  const SimulatedPlatformServer server;
  const ServerAccount* director = server.FindAccount("PT_BREVIMO_PALM_01", "DIR_EXEC_01");
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(director->role, UserRole::DIREKTUR);
  const std::string prefix = "$pbkdf2-sha256$";
  ASSERT_EQ(director->password_hash.compare(0, prefix.size(), prefix), 0);
  const std::string count = director->password_hash.substr(
      prefix.size(), director->password_hash.find('$', prefix.size()) - prefix.size());
  EXPECT_GE(std::stol(count), 100000);

  EXPECT_EQ(server.FindAccount("PT_BREVIMO_PALM_01", "dir_exec_01"), nullptr);
  EXPECT_EQ(server.FindAccount("PT_OTHER", "DIR_EXEC_01"), nullptr);
}

}  // namespace
}  // namespace Veltaro
