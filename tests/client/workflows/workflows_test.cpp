// Executive workflows on the synchronised lists: submission approval, the
// confidential whistleblower inbox, announcements and operational messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "support/capture.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

using veltaro_test::CapturedOutput;

// Company ID shared by every account and login here; a sent message is expected to carry it as its
// company_id.
constexpr char kCompany[] = "PT_WORKFLOW_01";
// Exact refusal text expected on the error stream when a role outside HRD, director and super
// admin asks for the inbox; the update refusal below is a separate text.
constexpr char kInboxRefused[] =
    "[AKSES DITOLAK] Inbox Lapor Pak! bersifat rahasia dan hanya dapat dibuka oleh HRD dan "
    "Direktur PT.\n";
constexpr char kUpdateRefused[] =
    "[AKSES DITOLAK] Hanya HRD dan Direktur yang dapat memperbarui status penyelidikan Lapor "
    "Pak!\n";
// Title that BroadcastFieldAlert is expected to build from the title "Jembatan putus": a fixed
// escaped byte prefix, then the alert tag, then the given title.
constexpr char kAlertTitle[] = "\xF0\x9F\x9A\xA8 [ALERT LAPANGAN] Jembatan putus";

// All eight roles; MakeApp creates one account per entry, so any role can log in.
const UserRole kAllRoles[] = {UserRole::SUPER_ADMIN, UserRole::DIREKTUR,   UserRole::HRD,
                              UserRole::MANAGER,     UserRole::SUPERVISOR, UserRole::AUDITOR,
                              UserRole::QC_QA,       UserRole::KARYAWAN};

// The account of each role is named after the role; the plain SHA-256 stored
// form keeps the tests fast.
std::string UserOf(UserRole role) { return "user_" + std::to_string(static_cast<int>(role)); }
// The password is derived from the user name: a role whose value is 3 has user "user_3" and
// password "user_3-pw".
std::string PasswordOf(UserRole role) { return UserOf(role) + "-pw"; }

// Each test or case builds its own app, so synced lists, sent messages and statuses never carry
// over between cases.
ExecutiveDesktopApp MakeApp() {
  std::vector<ServerAccount> accounts;
  for (const UserRole role : kAllRoles) {
    // The server keeps only the SHA-256 hex of each password, and Login is given the clear text.
    accounts.push_back(
        {kCompany, UserOf(role), role, brevimo::SecureAuthEngine::sha256(PasswordOf(role))});
  }
  return ExecutiveDesktopApp("http://localhost:3000", SimulatedPlatformServer(accounts));
}

// LogIn logs in as |role| and forgets what was printed so far.
void LogIn(ExecutiveDesktopApp& app, UserRole role, CapturedOutput& output) {
  ASSERT_TRUE(app.Login(kCompany, UserOf(role), PasswordOf(role), role));
  // Login's own output is discarded so each expectation sees only the call under test.
  output.Clear();
}

// LogInAndSync logs in as a director and pulls the fixed dataset, which then
// holds the confidential report as well.
void LogInAndSync(ExecutiveDesktopApp& app, CapturedOutput& output) {
  LogIn(app, UserRole::DIREKTUR, output);
  // The sync runs as a director, so the fixture includes the confidential report lapor_301 as well
  // as the submissions and messages.
  ASSERT_TRUE(app.SyncDataWithServer());
  output.Clear();
}

// Statuses are collected in list order, so comparisons check which record changed, not just which
// statuses exist; with nothing synced the result is empty.
std::vector<std::string> SubmissionStatuses(const ExecutiveDesktopApp& app) {
  std::vector<std::string> statuses;
  for (const SubmissionRecord& record : app.GetPendingSubmissions()) {
    statuses.push_back(record.status);
  }
  return statuses;
}

std::vector<std::string> MessageIds(const std::vector<OperationalMessage>& messages) {
  std::vector<std::string> ids;
  for (const OperationalMessage& message : messages) ids.push_back(message.id);
  return ids;
}

// Accepts "msg_vt_" followed only by digits, the first not '0': "msg_vt_1762" passes, while the
// synced IDs "msg_vt_01" and "msg_vt_02" fail on the leading zero, so a sent message is told apart
// from the fixture.
bool IsClockMessageId(const std::string& id) {
  const std::string prefix = "msg_vt_";
  // Requiring the ID to be longer than the prefix guarantees at least one digit and keeps
  // id[prefix.size()] in range.
  return id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0 &&
         id[prefix.size()] != '0' &&
         std::all_of(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// ---------------------------------------------------------------------------
// Submission approval
// ---------------------------------------------------------------------------

TEST(ApproveSubmissionTest, StoresTheStatusOfTheFirstMatchingSubmission) {
  // One row per call: who logs in, whether to sync first, the ApproveSubmission arguments, and the
  // expected result, both streams and the statuses afterwards.
  const struct {
    const char* name;
    UserRole role;
    bool sync;
    std::string id;
    std::string status;
    bool ok;
    std::string out;
    std::string err;
    std::vector<std::string> statuses;
  } kCases[] = {
      {"director approves sub_201",
       UserRole::DIREKTUR,
       true,
       "sub_201",
       "APPROVED_BY_DIRECTOR",
       true,
       "[APPROVE] Pengajuan sub_201 (CUTI) milik Yusuf Hakim berhasil disetujui dengan status "
       "terbaru: APPROVED_BY_DIRECTOR\n",
       "",
       {"APPROVED_BY_DIRECTOR", "PENDING_SUPERVISOR"}},
      // The role is not examined, and any status word is stored as given.
      {"employee rejects sub_202",
       UserRole::KARYAWAN,
       true,
       "sub_202",
       "",
       true,
       "[APPROVE] Pengajuan sub_202 (LEAVE_ALLOWANCE) milik Rina Marlina berhasil disetujui "
       "dengan status terbaru: \n",
       "",
       {"APPROVED_BY_SUPERVISOR", ""}},
      {"unknown id",
       UserRole::DIREKTUR,
       true,
       "sub_999",
       "APPROVED_BY_DIRECTOR",
       false,
       "",
       "[ERROR] Pengajuan dengan ID sub_999 tidak ditemukan.\n",
       {"APPROVED_BY_SUPERVISOR", "PENDING_SUPERVISOR"}},
      {"ids are case-sensitive",
       UserRole::DIREKTUR,
       true,
       "SUB_201",
       "X",
       false,
       "",
       "[ERROR] Pengajuan dengan ID SUB_201 tidak ditemukan.\n",
       {"APPROVED_BY_SUPERVISOR", "PENDING_SUPERVISOR"}},
      {"empty id",
       UserRole::DIREKTUR,
       true,
       "",
       "X",
       false,
       "",
       "[ERROR] Pengajuan dengan ID  tidak ditemukan.\n",
       {"APPROVED_BY_SUPERVISOR", "PENDING_SUPERVISOR"}},
      {"nothing synced",
       UserRole::DIREKTUR,
       false,
       "sub_201",
       "X",
       false,
       "",
       "[ERROR] Pengajuan dengan ID sub_201 tidak ditemukan.\n",
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CapturedOutput output;
    ExecutiveDesktopApp app = MakeApp();
    LogIn(app, c.role, output);
    // Without a sync the list is empty, so even a valid ID is reported as not found and no
    // statuses remain.
    if (c.sync) {
      ASSERT_TRUE(app.SyncDataWithServer());
    }
    // Clearing here also drops the sync's output, so only ApproveSubmission's lines are compared.
    output.Clear();
    // The note "catatan" is passed, but no expected output contains it.
    EXPECT_EQ(app.ApproveSubmission(c.id, c.status, "catatan"), c.ok);
    EXPECT_EQ(output.Out(), c.out);
    EXPECT_EQ(output.Err(), c.err);
    // Only the matching record's status may change; the other keeps its synced value.
    EXPECT_EQ(SubmissionStatuses(app), c.statuses);
  }
}

// The status is not checked before the update, so an already-approved submission accepts a new
// word and the same success line is printed again.
TEST(ApproveSubmissionTest, ApprovingTwiceStoresTheSecondStatus) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  EXPECT_TRUE(app.ApproveSubmission("sub_201", "APPROVED_BY_DIRECTOR", ""));
  EXPECT_TRUE(app.ApproveSubmission("sub_201", "REVOKED", ""));
  EXPECT_EQ(output.Out(),
            "[APPROVE] Pengajuan sub_201 (CUTI) milik Yusuf Hakim berhasil disetujui dengan "
            "status terbaru: APPROVED_BY_DIRECTOR\n"
            "[APPROVE] Pengajuan sub_201 (CUTI) milik Yusuf Hakim berhasil disetujui dengan "
            "status terbaru: REVOKED\n");
  EXPECT_EQ(SubmissionStatuses(app), (std::vector<std::string>{"REVOKED", "PENDING_SUPERVISOR"}));
}

// ---------------------------------------------------------------------------
// Whistleblower inbox
// ---------------------------------------------------------------------------

// Only the confidential roles may read or update the reports. (A session of
// another role never holds any: its sync brings none, and a login as another
// user empties the lists.)
TEST(WhistleblowerInboxTest, AdmitsOnlyTheConfidentialRoles) {
  // Three roles are admitted; the other five are refused even after a sync of their own.
  const struct {
    UserRole role;
    bool admitted;
  } kCases[] = {
      {UserRole::SUPER_ADMIN, true}, {UserRole::DIREKTUR, true},    {UserRole::HRD, true},
      {UserRole::MANAGER, false},    {UserRole::SUPERVISOR, false}, {UserRole::AUDITOR, false},
      {UserRole::QC_QA, false},      {UserRole::KARYAWAN, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.role));
    CapturedOutput output;
    ExecutiveDesktopApp app = MakeApp();
    LogIn(app, c.role, output);
    // Every role syncs, so refused roles are tested with whatever their own sync brought.
    ASSERT_TRUE(app.SyncDataWithServer());
    output.Clear();

    // An admitted role sees exactly the one synced report, and reading prints nothing on success.
    EXPECT_EQ(app.GetConfidentialLaporPakInbox().size(), c.admitted ? 1U : 0U);
    EXPECT_EQ(output.Out(), "");
    EXPECT_EQ(output.Err(), c.admitted ? "" : kInboxRefused);
    output.Clear();

    // A refused caller gets the refusal, never the not-found message.
    EXPECT_FALSE(app.UpdateWhistleblowerStatus("lapor_999", "CLOSED", ""));
    // For a refused role the refusal wins even for an unknown ID, so the role check runs before
    // the lookup.
    EXPECT_EQ(output.Err(),
              c.admitted ? "[ERROR] Laporan insiden lapor_999 tidak ditemukan.\n" : kUpdateRefused);
    output.Clear();

    // The update succeeds exactly when the role is admitted, and it prints only on success.
    EXPECT_EQ(app.UpdateWhistleblowerStatus("lapor_301", "UNDER_INVESTIGATION", "catatan"),
              c.admitted);
    EXPECT_EQ(output.Out(), c.admitted ? "[WHISTLEBLOWER INVESTIGATION] Status laporan Lapor "
                                         "Pak! lapor_301 diperbarui menjadi: UNDER_INVESTIGATION\n"
                                       : "");
    EXPECT_EQ(output.Err(), c.admitted ? "" : kUpdateRefused);
    // The new status is read back through the inbox, proving the update reached the stored list.
    if (c.admitted) {
      EXPECT_EQ(app.GetConfidentialLaporPakInbox().front().status, "UNDER_INVESTIGATION");
    }
  }
}

// The inbox hands out unmasked copies: masking is the listing's job.
TEST(WhistleblowerInboxTest, ReturnsIndependentUnmaskedCopies) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  // The returned vector is a copy, so editing it below must not reach the app.
  std::vector<WhistleblowerIncident> inbox = app.GetConfidentialLaporPakInbox();
  ASSERT_EQ(inbox.size(), 1U);
  const WhistleblowerIncident& report = inbox.front();
  EXPECT_EQ(report.id, "lapor_301");
  EXPECT_EQ(report.category, "SEXUAL_HARASSMENT");
  EXPECT_TRUE(report.is_anonymous);
  EXPECT_EQ(report.reporter_name, "PELAPOR RAHASIA (ANONYMOUS)");
  EXPECT_EQ(report.description, "Laporan perlakuan tidak sopan di lokasi mess kebun");
  EXPECT_EQ(report.status, "RECEIVED");

  // Changing the copy leaves the stored report at "RECEIVED", shown by a fresh read.
  inbox.front().status = "TAMPERED";
  EXPECT_EQ(app.GetConfidentialLaporPakInbox().front().status, "RECEIVED");
}

TEST(WhistleblowerInboxTest, UpdatingTwiceStoresTheSecondStatus) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  EXPECT_TRUE(app.UpdateWhistleblowerStatus("lapor_301", "UNDER_INVESTIGATION", ""));
  // A second update overwrites the first without any check on the current status.
  EXPECT_TRUE(app.UpdateWhistleblowerStatus("lapor_301", "CLOSED", ""));
  EXPECT_EQ(output.Out(),
            "[WHISTLEBLOWER INVESTIGATION] Status laporan Lapor Pak! lapor_301 diperbarui "
            "menjadi: UNDER_INVESTIGATION\n"
            "[WHISTLEBLOWER INVESTIGATION] Status laporan Lapor Pak! lapor_301 diperbarui "
            "menjadi: CLOSED\n");
  EXPECT_EQ(app.GetConfidentialLaporPakInbox().front().status, "CLOSED");
}

// ---------------------------------------------------------------------------
// Announcements and operational messages
// ---------------------------------------------------------------------------

TEST(OperationalMessagesTest, SendStoresAMessageFromTheSessionAtTheFront) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  // The arguments are target role, message type, title, content and priority, in that order, as
  // the output line shows.
  EXPECT_TRUE(app.SendOperationalMessage("MANDOR_PANEN", "SOP_INSTRUCTION", "Instruksi TPH",
                                         "Isi pesan", "URGENT"));
  EXPECT_EQ(output.Out(),
            "[MSG OUT] Pesan 'Instruksi TPH' dikirim ke #SOP_INSTRUCTION -> MANDOR_PANEN "
            "[URGENT]\n");
  EXPECT_EQ(output.Err(), "");

  // Three messages: the one just sent plus the two synced ones, read with the "ALL" filter and
  // unread_only off.
  const std::vector<OperationalMessage> messages = app.GetOperationalMessages("ALL", false);
  ASSERT_EQ(messages.size(), 3U);
  const OperationalMessage& sent = messages.front();
  // The ID is only checked for its shape, so the test does not depend on the clock's value.
  EXPECT_TRUE(IsClockMessageId(sent.id)) << sent.id;
  EXPECT_EQ(sent.company_id, kCompany);
  // The estate, sender name and sender role come from the logged-in director's session, not from
  // the arguments.
  EXPECT_EQ(sent.estate_id, "ESTATE_01");
  EXPECT_EQ(sent.sender_name, "Direktur Utama PT");
  EXPECT_EQ(sent.sender_role, "DIREKTUR");
  EXPECT_EQ(sent.target_role, "MANDOR_PANEN");
  EXPECT_EQ(sent.message_type, "SOP_INSTRUCTION");
  EXPECT_EQ(sent.title, "Instruksi TPH");
  EXPECT_EQ(sent.content, "Isi pesan");
  EXPECT_EQ(sent.priority, "URGENT");
  // The sent_at text is expected exactly, while the ID is checked only by IsClockMessageId.
  EXPECT_EQ(sent.sent_at, "2026-11-05 23:45:00");
  EXPECT_FALSE(sent.is_read);
}

// Each send or alert is placed before everything already stored, so the alert sent last comes
// first and the synced pair keeps its order at the end.
TEST(OperationalMessagesTest, NewestSentMessageComesFirst) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  ASSERT_TRUE(app.SendOperationalMessage("ALL", "T", "first", "", "NORMAL"));
  ASSERT_TRUE(app.BroadcastFieldAlert("Jembatan putus", "Alihkan rute.", "ESTATE_09"));

  std::vector<std::string> titles;
  for (const OperationalMessage& message : app.GetOperationalMessages("ALL", false)) {
    titles.push_back(message.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{
                        kAlertTitle, "first", "Instruksi Pelaksanaan Panen Matang 5/1 Blok C",
                        "Peringatan Waspada Curah Hujan Tinggi & Jalur Licin"}));
}

// A field alert is a message to everyone; its estate argument is not used.
TEST(OperationalMessagesTest, FieldAlertIsACriticalMessageToEveryone) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  // HRD logs in without syncing, so the alert is the only message in the list.
  LogIn(app, UserRole::HRD, output);
  EXPECT_TRUE(app.BroadcastFieldAlert("Jembatan putus", "Alihkan rute.", "ESTATE_09"));
  EXPECT_EQ(output.Out(), std::string("[MSG OUT] Pesan '") + kAlertTitle +
                              "' dikirim ke #FIELD_ALERT -> ALL [CRITICAL_CITO]\n");

  // Reading as QC_QA with unread_only on still returns the alert: it targets "ALL" and starts
  // unread.
  const std::vector<OperationalMessage> messages = app.GetOperationalMessages("QC_QA", true);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages.front().target_role, "ALL");
  EXPECT_EQ(messages.front().message_type, "FIELD_ALERT");
  EXPECT_EQ(messages.front().title, kAlertTitle);
  EXPECT_EQ(messages.front().content, "Alihkan rute.");
  EXPECT_EQ(messages.front().priority, "CRITICAL_CITO");
  // The estate is the session's, not the "ESTATE_09" passed in.
  EXPECT_EQ(messages.front().estate_id, "ESTATE_01");
  EXPECT_EQ(messages.front().sender_name, "Manajer HRD PT");
  EXPECT_EQ(messages.front().sender_role, "HRD");
}

TEST(OperationalMessagesTest, ListingFiltersByTargetAndReadState) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  ASSERT_TRUE(app.SendOperationalMessage("MANDOR_PANEN", "SOP_INSTRUCTION", "T", "C", "URGENT"));
  // The newest message is at the front, so the front's ID is the one just sent to MANDOR_PANEN.
  const std::string foremen = app.GetOperationalMessages("ALL", false).front().id;

  // msg_vt_01 and msg_vt_02 are addressed to "ALL"; msg_vt_02 is synced as read.
  const struct {
    std::string role;
    bool unread_only;
    std::vector<std::string> ids;
  } kCases[] = {
      {"ALL", false, {foremen, "msg_vt_01", "msg_vt_02"}},
      {"MANDOR_PANEN", false, {foremen, "msg_vt_01", "msg_vt_02"}},
      {"QC_QA", false, {"msg_vt_01", "msg_vt_02"}},
      {"mandor_panen", false, {"msg_vt_01", "msg_vt_02"}},
      {"", false, {"msg_vt_01", "msg_vt_02"}},
      {"ALL", true, {foremen, "msg_vt_01"}},
      {"QC_QA", true, {"msg_vt_01"}},
  };
  // The cases show the filter rules: the "ALL" filter returns every message, a message to "ALL"
  // matches any filter, and any other target must match exactly and with the same case
  // ("mandor_panen" misses); an empty role gets only the "ALL" messages.
  for (const auto& c : kCases) {
    SCOPED_TRACE("'" + c.role + (c.unread_only ? "' unread" : "' all"));
    EXPECT_EQ(MessageIds(app.GetOperationalMessages(c.role, c.unread_only)), c.ids);
  }
  // Listing prints nothing; the only output is the send line.
  EXPECT_EQ(output.Out(),
            "[MSG OUT] Pesan 'T' dikirim ke #SOP_INSTRUCTION -> MANDOR_PANEN [URGENT]\n");
}

TEST(OperationalMessagesTest, MarkReadFlagsTheMessageEachTimeAndUnknownIdsSilently) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  // Marking is not idempotent in its output: a second call on an already-read message still
  // returns true and prints again.
  EXPECT_TRUE(app.MarkMessageRead("msg_vt_01"));
  EXPECT_TRUE(app.MarkMessageRead("msg_vt_01"));
  EXPECT_EQ(output.Out(),
            "[MSG READ] Pesan ID msg_vt_01 telah ditandai dibaca.\n"
            "[MSG READ] Pesan ID msg_vt_01 telah ditandai dibaca.\n");
  // With msg_vt_01 marked and msg_vt_02 synced as read, no unread message remains.
  EXPECT_TRUE(app.GetOperationalMessages("ALL", true).empty());
  output.Clear();

  // Unknown and empty IDs return false and print nothing on either stream.
  EXPECT_FALSE(app.MarkMessageRead("msg_vt_99"));
  EXPECT_FALSE(app.MarkMessageRead(""));
  EXPECT_EQ(output.Out(), "");
  EXPECT_EQ(output.Err(), "");
}

TEST(OperationalMessagesTest, AnnouncementIsReportedButNeverStored) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogInAndSync(app, output);
  // The announcement returns true and names the session's sender in its output line.
  EXPECT_TRUE(app.BroadcastExecutiveAnnouncement(
      "Instruksi Direksi - Penggunaan Aplikasi Desktop Backup",
      "Setiap HRD & Manager wajib mendownload backup berkala setiap sore.", "URGENT_PINNED"));
  EXPECT_EQ(output.Out(),
            "[BROADCAST EXEC] Pengumuman 'Instruksi Direksi - Penggunaan Aplikasi Desktop "
            "Backup' [URGENT_PINNED] berhasil disiarkan oleh Direktur Utama PT ke seluruh HP "
            "Android & Web Dashboards!\n");
  EXPECT_EQ(output.Err(), "");
  // The message list is exactly the synced pair, so the announcement added no stored entry.
  EXPECT_EQ(MessageIds(app.GetOperationalMessages("ALL", false)),
            (std::vector<std::string>{"msg_vt_01", "msg_vt_02"}));
}

}  // namespace
}  // namespace Veltaro
