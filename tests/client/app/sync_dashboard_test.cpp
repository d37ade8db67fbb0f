// Synchronisation from the simulated platform, the list accessors and the
// executive dashboard.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "support/capture.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

using brevimo::SecureAuthEngine;
using veltaro_test::CapturedOutput;

// Every account in TestServer belongs to this company and every login uses it; SyncLines and the
// dashboard strings spell it out as text too, so a change here must be made there as well.
constexpr char kCompany[] = "PT_TEST_01";
// The URL each app is built with; the connect line in SyncLines repeats it literally, so the two
// change together.
constexpr char kUrl[] = "http://localhost:3000";

struct RoleUser {
  const char* user;
  UserRole role;
};

// One account per role, eight in all: TestServer makes an account for each entry and the
// confidential-line dashboard test walks the same list, so a role added here is covered by both.
constexpr RoleUser kUsers[] = {
    {"root", UserRole::SUPER_ADMIN}, {"dir", UserRole::DIREKTUR},   {"hrd", UserRole::HRD},
    {"mgr", UserRole::MANAGER},      {"spv", UserRole::SUPERVISOR}, {"aud", UserRole::AUDITOR},
    {"qc", UserRole::QC_QA},         {"emp", UserRole::KARYAWAN},
};

// One account per role; each password is the user id with "-pw", stored as
// plain SHA-256 so that logins stay fast.
SimulatedPlatformServer TestServer() {
  std::vector<ServerAccount> accounts;
  // For "dir" the stored hash is that of "dir-pw", the very string LogIn derives from the user id,
  // so no password needs to be kept anywhere.
  for (const RoleUser& user : kUsers) {
    accounts.push_back(
        {kCompany, user.user, user.role, SecureAuthEngine::sha256(std::string(user.user) + "-pw")});
  }
  return SimulatedPlatformServer(std::move(accounts));
}

// Expected stdout of one successful sync; only the whistleblower count varies, since the tests
// expect two of every other record from the simulated server. SyncLines(0) ends "Incident
// Whistleblower: 0, Pesan Operasional: 2\n".
std::string SyncLines(int whistleblower_reports) {
  return std::string(
             "[SYNC] Menghubungkan ke Brevimo Server (http://localhost:3000) untuk PT "
             "PT_TEST_01...\n"
             "[SUCCESS] Sync Server Selesai! Presensi: 2, Submissions: 2, "
             "Incident Whistleblower: ") +
         std::to_string(whistleblower_reports) + ", Pesan Operasional: 2\n";
}

class SyncDashboardTest : public ::testing::Test {
 protected:
  // The login's output is swallowed and shown only on failure. A fatal assertion inside a helper
  // returns from the helper alone, so the calling test goes on after a failed login.
  void LogIn(const char* user, UserRole role) {
    CapturedOutput quiet;
    ASSERT_TRUE(app.Login(kCompany, user, std::string(user) + "-pw", role)) << quiet.Err();
  }
  void Sync() {
    CapturedOutput quiet;
    ASSERT_TRUE(app.SyncDataWithServer()) << quiet.Err();
  }
  // Captures one dashboard print and demands an empty stderr, so every dashboard test also checks
  // that the print reports no error.
  std::string Dashboard() const {
    CapturedOutput captured;
    app.PrintExecutiveDashboardSummary();
    EXPECT_EQ(captured.Err(), "");
    return captured.Out();
  }

  // Google Test builds a new fixture per test, so each test starts with an app that has neither
  // logged in nor synced, over a fresh server.
  ExecutiveDesktopApp app{kUrl, TestServer()};
};

// ---------------------------------------------------------------------------
// Synchronisation
// ---------------------------------------------------------------------------

TEST_F(SyncDashboardTest, OnlyConfidentialRolesReceiveTheWhistleblowerReport) {
  // Only SUPER_ADMIN, DIREKTUR and HRD receive the one whistleblower report; the other five roles
  // get zero.
  const struct {
    const char* user;
    UserRole role;
    int reports;
  } kCases[] = {
      {"root", UserRole::SUPER_ADMIN, 1}, {"dir", UserRole::DIREKTUR, 1},
      {"hrd", UserRole::HRD, 1},          {"mgr", UserRole::MANAGER, 0},
      {"spv", UserRole::SUPERVISOR, 0},   {"aud", UserRole::AUDITOR, 0},
      {"qc", UserRole::QC_QA, 0},         {"emp", UserRole::KARYAWAN, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user);
    // A fresh app per case keeps one role's synced lists out of the next case's counts.
    ExecutiveDesktopApp fresh(kUrl, TestServer());
    CapturedOutput captured;
    ASSERT_TRUE(fresh.Login(kCompany, c.user, std::string(c.user) + "-pw", c.role));
    // Drops the login's output so only the two sync lines are compared.
    captured.Clear();
    EXPECT_TRUE(fresh.SyncDataWithServer());
    EXPECT_EQ(captured.Out(), SyncLines(c.reports));
    EXPECT_EQ(captured.Err(), "");
  }
}

// A DIREKTUR sync fills the confidential list, a MANAGER sync then replaces it with an empty one
// rather than leaving it, and a later HRD login does not fetch it again.
TEST_F(SyncDashboardTest, SyncAsANonConfidentialRoleEmptiesAnEarlierWhistleblowerList) {
  LogIn("dir", UserRole::DIREKTUR);
  Sync();
  LogIn("mgr", UserRole::MANAGER);
  Sync();
  // Back as a confidential role without a new sync: the report is gone.
  LogIn("hrd", UserRole::HRD);
  EXPECT_NE(Dashboard().find(" Confidential Lapor Pak!   : 0 Laporan Rahasia\n"),
            std::string::npos);
}

TEST_F(SyncDashboardTest, SecondSyncRepeatsTheFirstAndDiscardsLocalChanges) {
  LogIn("dir", UserRole::DIREKTUR);
  Sync();
  // Copy taken before the approval, to compare sizes after the second sync.
  const std::vector<SubmissionRecord> first = app.GetPendingSubmissions();
  {
    CapturedOutput quiet;
    // "sub_202" is the second submission, index 1 in the lists below.
    ASSERT_TRUE(app.ApproveSubmission("sub_202", "APPROVED_BY_DIRECTOR", "ok"));
  }
  ASSERT_EQ(app.GetPendingSubmissions()[1].status, "APPROVED_BY_DIRECTOR");

  CapturedOutput captured;
  // The resync prints the same lines as the first, keeps the size and restores index 1 to
  // PENDING_SUPERVISOR, so a sync replaces the local list instead of merging into it.
  EXPECT_TRUE(app.SyncDataWithServer());
  EXPECT_EQ(captured.Out(), SyncLines(1));
  const std::vector<SubmissionRecord> second = app.GetPendingSubmissions();
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(second[1].status, "PENDING_SUPERVISOR");
}

TEST_F(SyncDashboardTest, AccessorsAreEmptyBeforeSyncAndHandOutCopies) {
  EXPECT_TRUE(app.GetCompanyAttendanceRecap().empty());
  EXPECT_TRUE(app.GetPendingSubmissions().empty());
  LogIn("dir", UserRole::DIREKTUR);
  Sync();

  // The accessors return by value: editing or clearing these vectors must leave the app's own
  // lists as they were, as the checks after the edits show.
  std::vector<AttendanceRecord> attendance = app.GetCompanyAttendanceRecap();
  std::vector<SubmissionRecord> submissions = app.GetPendingSubmissions();
  ASSERT_EQ(attendance.size(), 2U);
  ASSERT_EQ(submissions.size(), 2U);
  attendance[0].status = "ABSENT";
  attendance.clear();
  submissions[0].status = "REJECTED";

  EXPECT_EQ(app.GetCompanyAttendanceRecap().size(), 2U);
  EXPECT_EQ(app.GetCompanyAttendanceRecap()[0].status, "PRESENT");
  // Every submission is handed out, the already approved one included.
  EXPECT_EQ(app.GetPendingSubmissions()[0].id, "sub_201");
  EXPECT_EQ(app.GetPendingSubmissions()[0].status, "APPROVED_BY_SUPERVISOR");
}

// ---------------------------------------------------------------------------
// Dashboard
// ---------------------------------------------------------------------------

// DashboardText is the dashboard for the given session and counts; a
// negative |reports| leaves the confidential line out.
std::string DashboardText(const std::string& session, const std::string& company,
                          const std::string& status, int attendance, int submissions, int messages,
                          int reports) {
  // Mirrors the whole dashboard layout so each test compares the complete output; the literal in
  // DashboardAfterSyncAsDirector is the same layout spelled out, and both must change with the
  // print.
  std::string text =
      "\n=========================================================================\n"
      "          VELTARO EXECUTIVE DESKTOP APP (WINDOWS & MAC)\n"
      "               BREVIMO SERVER ENTERPRISE DASHBOARD\n"
      "=========================================================================\n"
      " Sesi Aktif   : " +
      session + "\n PT ID        : " + company + "\n Status Sync  : " + status +
      "\n-------------------------------------------------------------------------\n"
      " Total Presensi Ter-Sync   : " +
      std::to_string(attendance) +
      " Karyawan\n Pending Submissions       : " + std::to_string(submissions) +
      " Berkas (Cuti/Izin/Resign)\n Pesan Operasional Masuk   : " + std::to_string(messages) +
      " Pesan\n";
  // E.g. DashboardText(..., 2, 2, 2, -1) for a manager goes straight from the messages line to the
  // closing rule, while 0 still prints "0 Laporan Rahasia", as HRD sees before syncing.
  if (reports >= 0) {
    text += " Confidential Lapor Pak!   : " + std::to_string(reports) + " Laporan Rahasia\n";
  }
  return text + "=========================================================================\n\n";
}

constexpr char kOnline[] = "ONLINE (CONNECTED TO BREVIMO SERVER)";
constexpr char kOffline[] = "OFFLINE (LOCAL DISASTER RECOVERY MODE)";

TEST_F(SyncDashboardTest, DashboardAfterSyncAsDirector) {
  LogIn("dir", UserRole::DIREKTUR);
  Sync();
  EXPECT_EQ(Dashboard(),
            "\n=========================================================================\n"
            "          VELTARO EXECUTIVE DESKTOP APP (WINDOWS & MAC)\n"
            "               BREVIMO SERVER ENTERPRISE DASHBOARD\n"
            "=========================================================================\n"
            " Sesi Aktif   : Direktur Utama PT (DIREKTUR)\n"
            " PT ID        : PT_TEST_01\n"
            " Status Sync  : ONLINE (CONNECTED TO BREVIMO SERVER)\n"
            "-------------------------------------------------------------------------\n"
            " Total Presensi Ter-Sync   : 2 Karyawan\n"
            " Pending Submissions       : 2 Berkas (Cuti/Izin/Resign)\n"
            " Pesan Operasional Masuk   : 2 Pesan\n"
            " Confidential Lapor Pak!   : 1 Laporan Rahasia\n"
            "=========================================================================\n\n");
}

TEST_F(SyncDashboardTest, DashboardBeforeAnyLoginIsOfflineAndEmpty) {
  // With no login the session shows an empty name and the KARYAWAN role, no company, the offline
  // status and no confidential line.
  EXPECT_EQ(Dashboard(), DashboardText(" (KARYAWAN)", "", kOffline, 0, 0, 0, -1));
}

TEST_F(SyncDashboardTest, DashboardLoggedInBeforeSyncShowsZeroCounts) {
  LogIn("hrd", UserRole::HRD);
  // A login alone turns the status online but fetches nothing, so the counts stay at zero; HRD
  // still sees the confidential line.
  EXPECT_EQ(Dashboard(), DashboardText("Manajer HRD PT (HRD)", kCompany, kOnline, 0, 0, 0, 0));
}

// The one fixture app logs in and syncs again for each role; the counts stay at 2 because every
// sync replaces the lists.
TEST_F(SyncDashboardTest, DashboardHidesTheConfidentialLineFromOtherRoles) {
  for (const RoleUser& user : kUsers) {
    // Confidential roles are skipped; every other role must get the "Pimpinan Operasional" label
    // and no confidential line.
    if (IsConfidentialRole(user.role)) continue;
    SCOPED_TRACE(user.user);
    LogIn(user.user, user.role);
    Sync();
    EXPECT_EQ(Dashboard(),
              DashboardText("Pimpinan Operasional (" + app.RoleToString(user.role) + ")", kCompany,
                            kOnline, 2, 2, 2, -1));
  }
}

TEST_F(SyncDashboardTest, DashboardAfterLogoutIsOfflineWithTheLastSessionAndNoData) {
  LogIn("dir", UserRole::DIREKTUR);
  Sync();
  {
    CapturedOutput quiet;
    app.Logout();
  }
  // After logout the last session label and company remain, the status turns offline and every
  // list is emptied; the confidential line stays, with 0, because the last role was DIREKTUR.
  EXPECT_EQ(Dashboard(),
            DashboardText("Direktur Utama PT (DIREKTUR)", kCompany, kOffline, 0, 0, 0, 0));
}

}  // namespace
}  // namespace Veltaro
