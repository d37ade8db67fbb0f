// Login, logout, roles and the checked credentials; the session guard of
// every operation that needs a login; data staying with its session.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ios>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "support/capture.h"
#include "support/test_support.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

using brevimo::SecureAuthEngine;
using veltaro_test::CapturedOutput;

constexpr char kCompany[] = "PT_TEST_01";
// One message for an unknown user, a wrong company, a wrong password and a role that is not the
// account's, as the refusal cases below expect.
constexpr char kRefused[] = "[ERROR] Login ditolak: kredensial tidak valid.\n";
constexpr char kEmptyIds[] = "[ERROR] Company ID dan User ID tidak boleh kosong.\n";

// One account per role; each password is the user id with "-pw". The plain
// SHA-256 stored form keeps the tests fast.
SimulatedPlatformServer TestServer() {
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
  // The stored form is the hash of the empty string, so only this account logs in with an empty
  // password.
  accounts.push_back({kCompany, "nopw", UserRole::MANAGER, SecureAuthEngine::sha256("")});
  // A PBKDF2 stored form with 1000 iterations, to check the second kind of stored hash.
  accounts.push_back(
      {kCompany, "pbkdf2", UserRole::DIREKTUR, SecureAuthEngine::hash_password("s3cret", 1000)});
  return SimulatedPlatformServer(std::move(accounts));
}

class SessionTest : public ::testing::Test {
 protected:
  // Each test gets a fresh client on its own server.
  ExecutiveDesktopApp app{"http://localhost:3000", TestServer()};
};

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
  // All cases log in on the same client, each login replacing the one before.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user);
    CapturedOutput output;
    ASSERT_TRUE(app.Login(kCompany, c.user, std::string(c.user) + "-pw", c.role));
    // DIREKTUR and HRD have their own display names; every other role shares "Pimpinan
    // Operasional", and the role follows in parentheses.
    EXPECT_EQ(output.Out(), std::string("[SUCCESS] Login Executive Berhasil! Selamat datang, ") +
                                c.greeting + " di PT PT_TEST_01\n");
    EXPECT_EQ(output.Err(), "");

    const UserSession& session = app.CurrentSession();
    EXPECT_TRUE(session.is_authenticated);
    EXPECT_EQ(session.user_id, c.user);
    EXPECT_EQ(session.company_id, kCompany);
    EXPECT_EQ(session.role, c.role);
    EXPECT_EQ(session.estate_id, "");

    // The token is checked with SecureAuthEngine itself, so its claims are seen as any verifier
    // would see them.
    const brevimo::SessionPayload payload =
        SecureAuthEngine::verify_session_token(session.session_token);
    EXPECT_TRUE(payload.valid);
    EXPECT_EQ(payload.user_id, c.user);
    EXPECT_EQ(payload.role, app.RoleToString(c.role));
    EXPECT_EQ(payload.company_id, kCompany);
    // The token lasts 28800 seconds, eight hours.
    EXPECT_EQ(payload.expires_at - payload.issued_at, 28800);
  }
}

TEST_F(SessionTest, AcceptsPbkdf2StoredHashesAndEmptyPasswords) {
  CapturedOutput output;
  EXPECT_TRUE(app.Login(kCompany, "pbkdf2", "s3cret", UserRole::DIREKTUR));
  // Accepted here, while the "empty password" case below is refused for an account whose stored
  // hash is not of the empty string.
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
  // Each case runs with no prior session and after an HRD login; a refused login must leave either
  // state exactly as it was.
  for (bool logged_in_before : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (logged_in_before ? " (after a login)" : ""));
      // A fresh client per case, so a login from one case cannot carry into the next.
      ExecutiveDesktopApp client("http://localhost:3000", TestServer());
      CapturedOutput output;
      if (logged_in_before) {
        ASSERT_TRUE(client.Login(kCompany, "hrd", "hrd-pw", UserRole::HRD));
      }
      const UserSession before = client.CurrentSession();
      // Drops the HRD login's success line, so only the refused login's output is checked.
      output.Clear();

      EXPECT_FALSE(client.Login(c.company, c.user, c.password, c.role));
      // Empty ids have their own message; every other failure gives kRefused.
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

TEST_F(SessionTest, SecondLoginReplacesTheFirst) {
  CapturedOutput output;
  ASSERT_TRUE(app.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
  ASSERT_TRUE(app.Login(kCompany, "mgr", "mgr-pw", UserRole::MANAGER));
  EXPECT_EQ(app.CurrentSession().user_id, "mgr");
  // The display name follows the new role, not the first login's.
  EXPECT_EQ(app.CurrentSession().display_name, "Pimpinan Operasional");
  EXPECT_EQ(app.CurrentSession().role, UserRole::MANAGER);
}

TEST_F(SessionTest, LogoutClearsTheTokenAndKeepsTheIdentity) {
  CapturedOutput output;
  // Its line is not checked; the Clear below discards it.
  app.Logout();  // without a login it reports all the same
  ASSERT_TRUE(app.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
  output.Clear();

  app.Logout();
  EXPECT_EQ(output.Out(), "[INFO] User Executive telah logout.\n");
  const UserSession& session = app.CurrentSession();
  EXPECT_FALSE(session.is_authenticated);
  EXPECT_EQ(session.session_token, "");
  // Only the flag and the token are reset; the identity fields stay from the login.
  EXPECT_EQ(session.user_id, "dir");
  EXPECT_EQ(session.company_id, kCompany);
  EXPECT_EQ(session.display_name, "Direktur Utama PT");
  EXPECT_EQ(session.role, UserRole::DIREKTUR);
}

TEST(RoleToStringTest, NamesEveryRoleAndFallsBackToKaryawan) {
  // RoleToString needs no account, so a server with none is enough, and it is callable on a const
  // client.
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
  // Values 0 to 7 name the roles in order; any other value, such as 8, -1 or the largest int32,
  // gives "KARYAWAN".
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(app.RoleToString(static_cast<UserRole>(c.value)), c.text);
  }
}

// ---------------------------------------------------------------------------
// The session guard
// ---------------------------------------------------------------------------

constexpr char kKeyVariable[] = "BREVIMO_SESSION_SIGNING_KEY";
// The session clock's starting value, so every login is issued at this time.
constexpr std::int64_t kLoginTime = 1800000000;
// The token lifetime seen at the greeting test; the last live second is kLoginTime + kEightHours.
constexpr std::int64_t kEightHours = 28800;
constexpr char kBackupRefused[] =
    "[ERROR] Sesi tidak valid untuk melakukan backup disaster recovery.\n";
constexpr char kInboxRefused[] =
    "[AKSES DITOLAK] Inbox Lapor Pak! bersifat rahasia dan hanya dapat dibuka oleh HRD dan "
    "Direktur PT.\n";
constexpr char kUpdateRefused[] =
    "[AKSES DITOLAK] Hanya HRD dan Direktur yang dapat memperbarui status penyelidikan Lapor "
    "Pak!\n";

// ClockedClient is a client on TestServer() whose session clock the test
// sets by hand.
struct ClockedClient {
  std::int64_t now = kLoginTime;
  // The clock reads |now| through this object, so a test moves the session's time by assigning to
  // |now|; the struct is used only where it is built.
  ExecutiveDesktopApp app{"http://localhost:3000", TestServer(), [this] { return now; }};
};

// ExpectEndedWithNothingLeft checks that the session is over, its token gone,
// and none of its data is left; the identity stays, as after Logout.
void ExpectEndedWithNothingLeft(ExecutiveDesktopApp& app, const char* user) {
  const UserSession& session = app.CurrentSession();
  EXPECT_FALSE(session.is_authenticated);
  EXPECT_EQ(session.session_token, "");
  EXPECT_EQ(session.user_id, user);
  // After the end of a session the recap, submissions, messages and loaded backup are all empty,
  // even though the session had synced and loaded them.
  EXPECT_TRUE(app.GetCompanyAttendanceRecap().empty());
  EXPECT_TRUE(app.GetPendingSubmissions().empty());
  EXPECT_TRUE(app.GetOperationalMessages("ALL", false).empty());
  EXPECT_FALSE(app.LoadedBackupDump().is_loaded);
}

// Every operation under a session guard, with what it writes to standard
// error when there is no live session.
struct GuardedOperation {
  const char* name;
  // The backup path is used only by the export; the other calls ignore it.
  std::function<bool(ExecutiveDesktopApp&, const std::string& backup)> call;
  const char* refusal;
};

// Operations whose refusal is "" still return false but write nothing to standard error.
const GuardedOperation kGuardedOperations[] = {
    {"SyncDataWithServer",
     [](ExecutiveDesktopApp& app, const std::string&) { return app.SyncDataWithServer(); },
     kInvalidSessionMessage},
    {"ExportLocalDisasterBackup",
     [](ExecutiveDesktopApp& app, const std::string& backup) {
       return app.ExportLocalDisasterBackup(backup);
     },
     kBackupRefused},
    {"ApproveSubmission",
     [](ExecutiveDesktopApp& app, const std::string&) {
       return app.ApproveSubmission("sub_201", "APPROVED_BY_DIRECTOR", "");
     },
     kInvalidSessionMessage},
    {"GetConfidentialLaporPakInbox",
     [](ExecutiveDesktopApp& app, const std::string&) {
       // The inbox is a list, so a nonempty one stands for success.
       return !app.GetConfidentialLaporPakInbox().empty();
     },
     kInboxRefused},
    {"UpdateWhistleblowerStatus",
     [](ExecutiveDesktopApp& app, const std::string&) {
       return app.UpdateWhistleblowerStatus("lapor_301", "CLOSED", "");
     },
     kUpdateRefused},
    {"BroadcastExecutiveAnnouncement",
     [](ExecutiveDesktopApp& app, const std::string&) {
       return app.BroadcastExecutiveAnnouncement("Judul", "Isi", "URGENT");
     },
     ""},
    {"SendOperationalMessage",
     [](ExecutiveDesktopApp& app, const std::string&) {
       return app.SendOperationalMessage("MANDOR_PANEN", "SOP_INSTRUCTION", "Judul", "Isi",
                                         "URGENT");
     },
     ""},
    {"BroadcastFieldAlert",
     [](ExecutiveDesktopApp& app, const std::string&) {
       return app.BroadcastFieldAlert("Judul", "Isi", "ESTATE_01");
     },
     ""},
    {"InputProductionCost",
     [](ExecutiveDesktopApp& app, const std::string&) {
       // Empty inputs; under a live session these calls still return true, as the first call in
       // the guard test requires.
       return app.InputProductionCost(ProductionCostInput{});
     },
     ""},
    {"ConfigurePayRate",
     [](ExecutiveDesktopApp& app, const std::string&) {
       return app.ConfigurePayRate(PayRateConfig{});
     },
     ""},
    {"ProcessDepartmentPayroll",
     [](ExecutiveDesktopApp& app, const std::string&) { return app.ProcessDepartmentPayroll({}); },
     ""},
};

// The ways a client comes to have no live session. A session whose token no
// longer holds (expired, issued ahead of the session clock, or signed under
// a key no longer in force) ends at the next guarded operation as a logout
// would, without its line.
struct NoLiveSession {
  const char* name;
  bool logs_in;  // whether the client logs in, syncs and loads a backup first
  std::function<void(ClockedClient&, std::optional<brevimo_test::ScopedEnv>& key)> end;
};

const NoLiveSession kNoLiveSessions[] = {
    {"never logged in", false, [](ClockedClient&, auto&) {}},
    {"after logout", true,
     [](ClockedClient& client, auto&) {
       // Captures the logout line so it stays out of the output checked later.
       CapturedOutput quiet;
       client.app.Logout();
     }},
    {"one second past eight hours", true,
     [](ClockedClient& client, auto&) { client.now = kLoginTime + kEightHours + 1; }},
    {"nine hours later", true,
     [](ClockedClient& client, auto&) { client.now = kLoginTime + 9 * 3600; }},
    {"clock turned back before the issue time", true,
     [](ClockedClient& client, auto&) { client.now = kLoginTime - 1; }},
    {"signing key changed", true,
     [](ClockedClient&, std::optional<brevimo_test::ScopedEnv>& key) {
       // The new key lives in the caller's optional until the reset after the first refusal.
       key.emplace(kKeyVariable, "another_signing_key_for_tests_2031");
     }},
};

// Without a live session every guarded operation refuses in its own form,
// before it looks at anything: it returns false, prints nothing on standard
// output and only its refusal on standard error, leaves the number format
// and the backup file as they were, and leaves nothing of the session's
// data. Turning the clock or the key back afterwards revives nothing.
TEST(SessionGuardTest, EveryGuardedOperationRefusesWithoutALiveSession) {
  // Holds the signing-key variable at no value for the whole test, so only the key-change case
  // sets one.
  brevimo_test::ScopedEnv default_key(kKeyVariable, std::nullopt);
  brevimo_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string backup = dir.File("backup.json");
  for (const GuardedOperation& operation : kGuardedOperations) {
    for (const NoLiveSession& state : kNoLiveSessions) {
      SCOPED_TRACE(std::string(operation.name) + ", " + state.name);
      // Each pair starts without a file; in the never-logged-in case none is written, so the count
      // at the end expects an empty folder.
      std::filesystem::remove(backup);
      ClockedClient client;
      ExecutiveDesktopApp& app = client.app;
      if (state.logs_in) {
        CapturedOutput quiet;
        ASSERT_TRUE(app.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
        ASSERT_TRUE(app.SyncDataWithServer());
        ASSERT_TRUE(app.ExportLocalDisasterBackup(backup));
        ASSERT_TRUE(app.LoadDisasterBackupFromFile(backup));
        // Still live in the last second of its eight hours.
        client.now = kLoginTime + kEightHours;
        // Success here shows that the refusal later comes from the ended session, not from the
        // arguments.
        EXPECT_TRUE(operation.call(app, backup)) << quiet.Err();
        // Written again after the operation, so the comparison below sees the file as the live
        // session left it.
        ASSERT_TRUE(app.ExportLocalDisasterBackup(backup));
      }
      const std::string backup_before = brevimo_test::ReadFile(backup);
      std::optional<brevimo_test::ScopedEnv> other_key;
      state.end(client, other_key);

      CapturedOutput output;  // starts in the general number format
      EXPECT_FALSE(operation.call(app, backup));
      EXPECT_EQ(output.Out(), "");
      EXPECT_EQ(output.Err(), operation.refusal);
      // A refusal must not leave standard output in fixed number format.
      EXPECT_NE(std::cout.flags() & std::ios_base::floatfield, std::ios_base::fixed);
      EXPECT_EQ(brevimo_test::ReadFile(backup), backup_before);
      // A refused export must leave no temporary file beside the backup; the folder holds only the
      // backup, or nothing.
      const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                         std::filesystem::directory_iterator());
      EXPECT_EQ(entries, backup_before.empty() ? 0 : 1) << "no temporary file left";
      // After a login the user id "dir" stays; a client that never logged in has an empty one.
      ExpectEndedWithNothingLeft(app, state.logs_in ? "dir" : "");

      // The clock and the key are put back, but the first refusal already ended the session, so
      // the call is refused again.
      other_key.reset();
      client.now = kLoginTime;
      output.Clear();
      EXPECT_FALSE(operation.call(app, backup));
      EXPECT_EQ(output.Err(), operation.refusal);
    }
  }
}

// ---------------------------------------------------------------------------
// Data stays with its session
// ---------------------------------------------------------------------------

constexpr char kOtherCompany[] = "PT_TEST_02";

// A director and an HRD manager at kCompany, and an HRD manager at
// kOtherCompany; each password is the user id with "-pw".
SimulatedPlatformServer TwoCompanyServer() {
  // The second company has its own HRD account, to show that a session of one company never
  // reaches the other's data.
  std::vector<ServerAccount> accounts;
  const struct {
    const char* company;
    const char* user;
    UserRole role;
  } kUsers[] = {
      {kCompany, "dir", UserRole::DIREKTUR},
      {kCompany, "hrd", UserRole::HRD},
      {kOtherCompany, "hrd_b", UserRole::HRD},
  };
  for (const auto& user : kUsers) {
    accounts.push_back({user.company, user.user, user.role,
                        SecureAuthEngine::sha256(std::string(user.user) + "-pw")});
  }
  return SimulatedPlatformServer(std::move(accounts));
}

// The director of one company syncs and loads a backup; whoever logs in next
// sees none of it, unless it is the same director again in the same session.
TEST(SessionDataTest, NothingOfOneSessionIsSeenByTheNext) {
  brevimo_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string backup = dir.File("backup.json");
  const struct {
    const char* name;
    bool logout_first;
    const char* company;
    const char* user;
    const char* password;
    UserRole role;
    bool login_succeeds;
    bool data_kept;
  } kCases[] = {
      {"other company's HRD after a logout", true, kOtherCompany, "hrd_b", "hrd_b-pw",
       UserRole::HRD, true, false},
      {"other company's HRD without a logout", false, kOtherCompany, "hrd_b", "hrd_b-pw",
       UserRole::HRD, true, false},
      {"same company's HRD", false, kCompany, "hrd", "hrd-pw", UserRole::HRD, true, false},
      {"same director after a logout", true, kCompany, "dir", "dir-pw", UserRole::DIREKTUR, true,
       false},
      {"same director again", false, kCompany, "dir", "dir-pw", UserRole::DIREKTUR, true, true},
      {"refused login of the other company", false, kOtherCompany, "hrd_b", "wrong", UserRole::HRD,
       false, true},
  };
  // In each case the director logs in, syncs, exports and loads a backup before the second login.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExecutiveDesktopApp app("http://localhost:3000", TwoCompanyServer());
    CapturedOutput output;
    ASSERT_TRUE(app.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
    ASSERT_TRUE(app.SyncDataWithServer());
    ASSERT_TRUE(app.ExportLocalDisasterBackup(backup));
    ASSERT_TRUE(app.LoadDisasterBackupFromFile(backup));
    if (c.logout_first) app.Logout();
    // The refused login leaves the director's session, so its data is kept; any login that
    // succeeds, even the same director's after a logout, starts without it.
    ASSERT_EQ(app.Login(c.company, c.user, c.password, c.role), c.login_succeeds);
    output.Clear();

    // The counts are those of the director's synced session, 1, 2, 2 and 2, and 0 once the data is
    // gone.
    EXPECT_EQ(app.GetConfidentialLaporPakInbox().size(), c.data_kept ? 1U : 0U);
    EXPECT_EQ(app.GetPendingSubmissions().size(), c.data_kept ? 2U : 0U);
    EXPECT_EQ(app.GetCompanyAttendanceRecap().size(), c.data_kept ? 2U : 0U);
    EXPECT_EQ(app.GetOperationalMessages("ALL", false).size(), c.data_kept ? 2U : 0U);
    EXPECT_EQ(app.LoadedBackupDump().is_loaded, c.data_kept);
    // The first company's report and submission are out of reach.
    EXPECT_EQ(app.UpdateWhistleblowerStatus("lapor_301", "CLOSED", ""), c.data_kept);
    EXPECT_EQ(app.ApproveSubmission("sub_201", "APPROVED_BY_DIRECTOR", ""), c.data_kept);
    if (!c.data_kept) {
      // Both lookups fail by id, the report first, then the submission, in the order of the calls
      // above.
      EXPECT_EQ(output.Err(),
                "[ERROR] Laporan insiden lapor_301 tidak ditemukan.\n"
                "[ERROR] Pengajuan dengan ID sub_201 tidak ditemukan.\n");
    }
  }
}

// Reading a backup needs no login; what was read offline is not some other
// session's, so the one who logs in next still has it.
TEST(SessionDataTest, ABackupReadBeforeAnyLoginStaysForTheLogin) {
  brevimo_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string backup = dir.File("backup.json");
  CapturedOutput output;
  {
    // The writer is destroyed before the reader starts, so the backup is the only link between
    // them; it exports without a sync.
    ExecutiveDesktopApp writer("http://localhost:3000", TwoCompanyServer());
    ASSERT_TRUE(writer.Login(kCompany, "dir", "dir-pw", UserRole::DIREKTUR));
    ASSERT_TRUE(writer.ExportLocalDisasterBackup(backup));
  }
  ExecutiveDesktopApp app("http://localhost:3000", TwoCompanyServer());
  // Loading the backup needs no login.
  ASSERT_TRUE(app.LoadDisasterBackupFromFile(backup));
  // A different user of the same company logs in, and the backup read offline stays loaded.
  ASSERT_TRUE(app.Login(kCompany, "hrd", "hrd-pw", UserRole::HRD));
  EXPECT_TRUE(app.LoadedBackupDump().is_loaded);
}

}  // namespace
}  // namespace Veltaro
