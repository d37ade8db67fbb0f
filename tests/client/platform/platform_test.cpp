// The simulated platform server: its fixed dataset and its accounts.
#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "veltaro/platform_server.h"

namespace Veltaro {
namespace {

using brevimo::SecureAuthEngine;

// Company id given to the accounts built in the dummy-hash test.
constexpr char kCompany[] = "PT_TEST_01";

// ---------------------------------------------------------------------------
// The fixed dataset
// ---------------------------------------------------------------------------

TEST(PlatformDatasetTest, HoldsTheFixedRecordsInOrder) {
  // The second argument decides whether the whistleblower report is included, as the next test
  // shows with false.
  const ServerDataset data = SimulatedPlatformServer::Dataset("PT_X", true);

  // Sizes are asserted first so the fixed-count loops below never index past the end.
  ASSERT_EQ(data.attendances.size(), 2U);
  const struct {
    const char *id, *employee_id, *name, *check_in, *check_out;
    double latitude, longitude;
  } kAttendance[] = {
      {"att_101", "EMP_001", "Wahyu Lesmana", "07:15:00", "16:05:00", -2.2345, 111.4321},
      {"att_102", "EMP_002", "Nur Aini", "07:28:10", "16:00:00", -2.235, 111.4325},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const AttendanceRecord& r = data.attendances[i];
    EXPECT_EQ(r.id, kAttendance[i].id);
    EXPECT_EQ(r.employee_id, kAttendance[i].employee_id);
    EXPECT_EQ(r.employee_name, kAttendance[i].name);
    EXPECT_EQ(r.date, "2026-08-26");
    EXPECT_EQ(r.check_in_time, kAttendance[i].check_in);
    EXPECT_EQ(r.check_out_time, kAttendance[i].check_out);
    // Coordinates use EXPECT_EQ, an exact double comparison, so the stored values must equal these
    // literals exactly.
    EXPECT_EQ(r.latitude, kAttendance[i].latitude);
    EXPECT_EQ(r.longitude, kAttendance[i].longitude);
    EXPECT_EQ(r.status, "PRESENT");
  }

  ASSERT_EQ(data.submissions.size(), 2U);
  const struct {
    const char *id, *employee_id, *name, *type, *reason, *start, *end;
    double amount;
    const char* status;
  } kSubmissions[] = {
      {"sub_201", "EMP_003", "Yusuf Hakim", "CUTI", "Acara Keluarga di Luar Kota", "2026-08-28",
       "2026-08-30", 0.0, "APPROVED_BY_SUPERVISOR"},
      {"sub_202", "EMP_004", "Rina Marlina", "LEAVE_ALLOWANCE", "Tunjangan Cuti Tahunan Kebun",
       "2026-09-01", "2026-09-05", 2500000.0, "PENDING_SUPERVISOR"},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const SubmissionRecord& r = data.submissions[i];
    EXPECT_EQ(r.id, kSubmissions[i].id);
    EXPECT_EQ(r.employee_id, kSubmissions[i].employee_id);
    EXPECT_EQ(r.employee_name, kSubmissions[i].name);
    EXPECT_EQ(r.type, kSubmissions[i].type);
    EXPECT_EQ(r.reason, kSubmissions[i].reason);
    EXPECT_EQ(r.start_date, kSubmissions[i].start);
    EXPECT_EQ(r.end_date, kSubmissions[i].end);
    EXPECT_EQ(r.amount, kSubmissions[i].amount);
    EXPECT_EQ(r.status, kSubmissions[i].status);
  }

  // Present because Dataset was asked with true; the next test passes false.
  ASSERT_EQ(data.whistleblower_incidents.size(), 1U);
  const WhistleblowerIncident& report = data.whistleblower_incidents[0];
  EXPECT_EQ(report.id, "lapor_301");
  EXPECT_EQ(report.category, "SEXUAL_HARASSMENT");
  EXPECT_TRUE(report.is_anonymous);
  EXPECT_EQ(report.reporter_name, "PELAPOR RAHASIA (ANONYMOUS)");
  EXPECT_EQ(report.description, "Laporan perlakuan tidak sopan di lokasi mess kebun");
  EXPECT_EQ(report.incident_date, "2026-08-25");
  EXPECT_EQ(report.location, "Mess Karyawan Blok B");
  EXPECT_EQ(report.status, "RECEIVED");

  ASSERT_EQ(data.operational_messages.size(), 2U);
  const struct {
    const char *id, *sender, *sender_role, *type, *title, *content, *priority, *sent_at;
    bool is_read;
  } kMessages[] = {
      {"msg_vt_01", "Ir. H. Suparman (Manager Kebun)", "MANAGER", "SOP_INSTRUCTION",
       "Instruksi Pelaksanaan Panen Matang 5/1 Blok C",
       "Ditekankan kepada seluruh Mandor Panen untuk memverifikasi kriteria buah matang "
       "(brondolan lepas >= 5) sebelum diturunkan ke TPH.",
       "URGENT", "2026-11-05 06:30:00", false},
      {"msg_vt_02", "Koordinator K3 / HSE", "QC_QA", "FIELD_ALERT",
       "Peringatan Waspada Curah Hujan Tinggi & Jalur Licin",
       "Harap pengemudi DT buah dan traksi membatasi kecepatan maksimal 20 km/jam pada jalan "
       "poros afdeling.",
       "NORMAL", "2026-11-05 08:00:00", true},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const OperationalMessage& m = data.operational_messages[i];
    EXPECT_EQ(m.id, kMessages[i].id);
    // company_id follows Dataset's first argument, while estate and target role are fixed.
    EXPECT_EQ(m.company_id, "PT_X");
    EXPECT_EQ(m.estate_id, "ESTATE_01");
    EXPECT_EQ(m.sender_name, kMessages[i].sender);
    EXPECT_EQ(m.sender_role, kMessages[i].sender_role);
    EXPECT_EQ(m.target_role, "ALL");
    EXPECT_EQ(m.message_type, kMessages[i].type);
    EXPECT_EQ(m.title, kMessages[i].title);
    EXPECT_EQ(m.content, kMessages[i].content);
    EXPECT_EQ(m.priority, kMessages[i].priority);
    EXPECT_EQ(m.sent_at, kMessages[i].sent_at);
    EXPECT_EQ(m.is_read, kMessages[i].is_read);
  }
}

TEST(PlatformDatasetTest, LeavesOutTheWhistleblowerReportWithoutClearance) {
  // Without clearance only the whistleblower list empties; the other collections keep their sizes
  // and messages still take the given company.
  const ServerDataset data = SimulatedPlatformServer::Dataset("PT_Y", false);
  EXPECT_TRUE(data.whistleblower_incidents.empty());
  EXPECT_EQ(data.attendances.size(), 2U);
  EXPECT_EQ(data.submissions.size(), 2U);
  ASSERT_EQ(data.operational_messages.size(), 2U);
  EXPECT_EQ(data.operational_messages[1].company_id, "PT_Y");
}

// ---------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------

TEST(PlatformAccountsTest, BuiltInDirectorIsStoredAsAStrongHash) {
  // A default-constructed server holds the built-in director account.
  const SimulatedPlatformServer server;
  const ServerAccount* director = server.FindAccount("PT_BREVIMO_PALM_01", "DIR_EXEC_01");
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(director->role, UserRole::DIREKTUR);
  // The stored PBKDF2 form starts with this prefix, then the iteration count up to the next '$';
  // the count is cut out and must be at least 100,000.
  const std::string prefix = "$pbkdf2-sha256$";
  ASSERT_EQ(director->password_hash.compare(0, prefix.size(), prefix), 0);
  const std::string count = director->password_hash.substr(
      prefix.size(), director->password_hash.find('$', prefix.size()) - prefix.size());
  // stol throws on a count that is not a number, which gtest reports as an error in this test.
  EXPECT_GE(std::stol(count), 100000);

  // Lookups need the exact company and user id: a lowercase user id or another company finds
  // nothing.
  EXPECT_EQ(server.FindAccount("PT_BREVIMO_PALM_01", "dir_exec_01"), nullptr);
  EXPECT_EQ(server.FindAccount("PT_OTHER", "DIR_EXEC_01"), nullptr);
}

// A login for an account that does not exist is verified against the dummy
// hash: it must cost what the dearest real account costs, and match nothing.
TEST(PlatformAccountsTest, DummyHashHasTheDearestAccountsCost) {
  const std::string plain = SecureAuthEngine::sha256("pw");
  const std::string zeros(64, '0');
  // The dummy takes the largest PBKDF2 count among the stored hashes, 5,000 out of 1,000, 5,000
  // and 20, with 64-zero salt and hash fields. A count that is not a number, such as 'x', is
  // skipped, leaving 7. With no PBKDF2 hash at all the dummy is 64 zeros.
  const struct {
    const char* name;
    std::vector<std::string> stored;
    std::string dummy;
  } kCases[] = {
      {"no accounts", {}, zeros},
      {"plain SHA-256 only", {plain, plain}, zeros},
      {"largest PBKDF2 count",
       {plain, "$pbkdf2-sha256$1000$00$00", "$pbkdf2-sha256$5000$00$00", "$pbkdf2-sha256$20$00$00"},
       "$pbkdf2-sha256$5000$" + zeros + "$" + zeros},
      {"unreadable count skipped",
       {"$pbkdf2-sha256$x$00$00", "$pbkdf2-sha256$7$00$00"},
       "$pbkdf2-sha256$7$" + zeros + "$" + zeros},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ServerAccount> accounts;
    for (const std::string& stored : c.stored) {
      // User ids u0, u1 and so on come from the vector's size before each push, so they are
      // unique; the role plays no part in the dummy.
      accounts.push_back({kCompany, "u" + std::to_string(accounts.size()), UserRole::HRD, stored});
    }
    const SimulatedPlatformServer server(std::move(accounts));
    EXPECT_EQ(server.DummyPasswordHash(), c.dummy);
    // Whatever its form, the dummy hash must not verify the password 'pw'.
    EXPECT_FALSE(SecureAuthEngine::verify_password("pw", server.DummyPasswordHash()));
  }

  const SimulatedPlatformServer built_in;
  // With only the built-in accounts the dummy count is 310000, which the regex checks together
  // with the two 64-zero fields.
  EXPECT_TRUE(std::regex_match(built_in.DummyPasswordHash(),
                               std::regex(R"(\$pbkdf2-sha256\$310000\$0{64}\$0{64})")))
      << built_in.DummyPasswordHash();
}

}  // namespace
}  // namespace Veltaro
