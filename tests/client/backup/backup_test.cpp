// Disaster-recovery backup: export, reading back, the recovery panel and the
// backup file name. Every test works in a fresh temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "brevimo/secure_auth_engine.h"
#include "files/file_step.h"
#include "files/native_file.h"
#include "support/capture.h"
#include "support/test_support.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

namespace fs = std::filesystem;
using brevimo::SecureAuthEngine;
using veltaro_test::CapturedOutput;

// The company the fixture logs in as; the exported company_id and the read-back dump are checked
// against it.
constexpr char kCompany[] = "PT_TEST_01";
// The one account's password; ServerFor stores its SHA-256, so a login under any company made by
// ServerFor uses this text.
constexpr char kPassword[] = "dir-pw";
// 1 MiB, the size the load tests treat as the limit: a file of exactly this many bytes loads, a
// larger one is refused.
constexpr std::size_t kMaxBackupBytes = std::size_t{1} << 20;

// A server with a single DIREKTUR account for the given company, so a test can export under any
// company id, the escaping cases included.
SimulatedPlatformServer ServerFor(const std::string& company) {
  return SimulatedPlatformServer(
      {ServerAccount{company, "dir", UserRole::DIREKTUR, SecureAuthEngine::sha256(kPassword)}});
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line endings byte for byte, so the backup text can be compared exactly.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  // A failed write aborts only this helper; the test then goes on against whatever the file holds.
  ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline and a final newline adds no empty entry, so the fourteen-line
  // backup yields exactly fourteen strings.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A backup as another client might have written it, from the members of
// its two objects.
std::string BackupText(const std::string& meta, const std::string& summary) {
  // The members go in as raw text, so a test can plant wrong types, duplicate keys or invalid
  // UTF-8. BackupText(Meta("X"), Counts("1", "1", "1")) gives an object with a meta and a summary
  // member.
  return "{\"meta\": {" + meta + "}, \"summary\": {" + summary + "}}";
}

// All three fields the loader reads as text, plus exported_by;
// LoadTakesEverythingFromTheFileAndNeedsNoLogin expects this exported_at back unchanged.
std::string Meta(const std::string& company) {
  return "\"backup_id\": \"bak_cpp_local_1\", \"company_id\": \"" + company +
         "\", \"exported_at\": \"Wed Aug 26 16:00:00 2026\", \"exported_by\": \"x\"";
}

std::string Counts(const std::string& attendances, const std::string& submissions,
                   const std::string& reports) {
  // The counts are raw JSON, so "\"2\"", "-1" or "1.5" go in as a string, a negative and a
  // fraction.
  return "\"attendances_count\": " + attendances + ", \"submissions_count\": " + submissions +
         ", \"lapor_pak_count\": " + reports;
}

// A well-formed backup of another company with counts 150, 42 and 5, used both as a good file to
// load and as an earlier backup that an export must keep or replace.
std::string ValidBackupText() { return BackupText(Meta("PT_LAIN"), Counts("150", "42", "5")); }

// Compares every field of the dump; the load tests use it to show that a refused file left the
// earlier dump in place.
void ExpectSameDump(const LocalBackupDump& actual, const LocalBackupDump& expected) {
  EXPECT_EQ(actual.backup_id, expected.backup_id);
  EXPECT_EQ(actual.company_id, expected.company_id);
  EXPECT_EQ(actual.backup_timestamp, expected.backup_timestamp);
  EXPECT_EQ(actual.restore_mode, expected.restore_mode);
  EXPECT_EQ(actual.total_users, expected.total_users);
  EXPECT_EQ(actual.total_attendances, expected.total_attendances);
  EXPECT_EQ(actual.total_submissions, expected.total_submissions);
  EXPECT_EQ(actual.total_whistleblower_reports, expected.total_whistleblower_reports);
  EXPECT_EQ(actual.is_loaded, expected.is_loaded);
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary directory must exist before Path is used. Login and sync come next, so every
    // export here carries counts 2, 2 and 1.
    ASSERT_TRUE(temp_.ok());
    dir_ = temp_.path().string();
    CapturedOutput quiet;
    ASSERT_TRUE(app.Login(kCompany, "dir", kPassword, UserRole::DIREKTUR)) << quiet.Err();
    ASSERT_TRUE(app.SyncDataWithServer());
  }
  // Clears the step hook even when a test fails midway, so no hook reaches the next test.
  void TearDown() override { brevimo_files::SetFileStepHookForTesting(nullptr); }

  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  // Entries of the test directory, so that a test can see no temporary file
  // was left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted so the comparisons do not depend on the order in which the directory lists its
    // entries.
    std::sort(names.begin(), names.end());
    return names;
  }

  bool Load(const std::string& path) {
    CapturedOutput quiet;
    return app.LoadDisasterBackupFromFile(path);
  }

  // Declared before dir_, which SetUp fills from it.
  brevimo_test::TempDir temp_{"veltaro_backup_"};
  std::string dir_;
  ExecutiveDesktopApp app{"http://localhost:3000", ServerFor(kCompany)};
};

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

TEST_F(BackupTest, ExportReplacesTheFileWithTheFourteenLines) {
  const std::string path = Path("backup.json");
  // An earlier file longer than the backup: had the export written in place without truncating,
  // its tail would still show.
  WriteFile(path, std::string(2000, 'x') + "\n");  // longer than the backup

  CapturedOutput captured;
  ASSERT_TRUE(app.ExportLocalDisasterBackup(path));
  EXPECT_EQ(captured.Out(), "[BACKUP SUCCESS] Dump database lokal berhasil disimpan di: " + path +
                                "\n[INFO] File ini dapat digunakan kapan saja ketika server "
                                "gagal total!\n");
  EXPECT_EQ(captured.Err(), "");

  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = Lines(text);
  const std::vector<std::string> expected = {
      "{",
      "  \"meta\": {",
      "",  // backup id, by pattern
      "    \"company_id\": \"PT_TEST_01\",",
      "",  // export time, by pattern
      "    \"exported_by\": \"Direktur Utama PT (DIREKTUR)\",",
      "    \"disaster_recovery_version\": \"2.5.0-BREVIMO-NATIVE-CPP\"",
      "  },",
      "  \"summary\": {",
      "    \"attendances_count\": 2,",
      "    \"submissions_count\": 2,",
      "    \"lapor_pak_count\": 1",
      "  }",
      "}",
  };
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 2 || i == 4) continue;
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  }
  // The id is "bak_cpp_local_" and nineteen digits, the first not zero.
  EXPECT_TRUE(
      std::regex_match(lines[2], std::regex(R"(    "backup_id": "bak_cpp_local_[1-9][0-9]{18}",)")))
      << lines[2];
  // The export time is matched only by layout: weekday and month as three letters, a space-padded
  // day, the time and a four-digit year.
  EXPECT_TRUE(std::regex_match(
      lines[4], std::regex(R"(    "exported_at": "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] )"
                           R"([0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}",)")))
      << lines[4];
  // Only the backup is left: no temporary file stays next to it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"backup.json"});
}

TEST_F(BackupTest, ExportThenLoadRestoresWhatTheFileHolds) {
  const std::string path = Path("backup.json");
  {
    CapturedOutput quiet;
    ASSERT_TRUE(app.ExportLocalDisasterBackup(path));
  }
  // Parsing with exceptions off yields a discarded value on bad input instead of throwing.
  const nlohmann::json written = nlohmann::json::parse(ReadFile(path), nullptr, false);
  ASSERT_FALSE(written.is_discarded());

  CapturedOutput captured;
  ASSERT_TRUE(app.LoadDisasterBackupFromFile(path));
  EXPECT_EQ(captured.Out(),
            "[RESTORE SUCCESS] Backup Disaster Recovery lokal berhasil dibaca dari: " + path +
                "\n[INFO] Data teks & angka presensi, pengajuan, dan insiden siap digunakan "
                "dalam mode Offline Server Down!\n");
  EXPECT_EQ(captured.Err(), "");

  const LocalBackupDump& dump = app.LoadedBackupDump();
  // The dump gets an id of its own, "bak_imported_" and nineteen digits, not the one in the file,
  // while the timestamp is copied from exported_at.
  EXPECT_TRUE(std::regex_match(dump.backup_id, std::regex("bak_imported_[1-9][0-9]{18}")))
      << dump.backup_id;
  EXPECT_EQ(dump.company_id, kCompany);
  EXPECT_EQ(dump.backup_timestamp, written["meta"]["exported_at"].get<std::string>());
  EXPECT_EQ(dump.restore_mode, "DISASTER_RECOVERY_RESTORE");
  // The file holds no user count, so total_users reads back as zero.
  EXPECT_EQ(dump.total_users, 0U);
  EXPECT_EQ(dump.total_attendances, 2U);
  EXPECT_EQ(dump.total_submissions, 2U);
  EXPECT_EQ(dump.total_whistleblower_reports, 1U);
  EXPECT_TRUE(dump.is_loaded);

  captured.Clear();
  // The panel prints the loaded dump's counts, zero users included.
  app.RenderDisasterRecoveryStatus();
  EXPECT_EQ(captured.Out(),
            "\n-------------------------------------------------------------------------\n"
            " [DISASTER RECOVERY MODE - RECOVERY GAGAL TOTAL SERVER]\n"
            " Backup Dump Loaded : YA (TERLOAD KAPAN SAJA)\n"
            " Total Record User   : 0\n"
            " Total Record Absen  : 2\n"
            " Total Record Submis : 2\n"
            " Total Record Whistle: 1\n"
            "-------------------------------------------------------------------------\n\n");
}

TEST(BackupEscapingTest, ExportEscapesTextAndReadsItBack) {
  const struct {
    const char* label;
    std::string company;
    std::string in_file;   // the company as it must read back from the file
    std::string raw_part;  // a piece the file text must hold
  } kCases[] = {
      {"quotes, backslash, controls", "PT \"Q\" \\ 01\n\t\x01\x7f", "PT \"Q\" \\ 01\n\t\x01\x7f",
       R"("company_id": "PT \"Q\" \\ 01\n\t\u0001)"},
      {"UTF-8 kept as is", "PT Kebun \xC3\xA9 \xF0\x9F\x8C\xB4",
       "PT Kebun \xC3\xA9 \xF0\x9F\x8C\xB4",
       "\"company_id\": \"PT Kebun \xC3\xA9 \xF0\x9F\x8C\xB4\""},
      {"invalid UTF-8 replaced", "PT_\xFF_01", "PT_\xEF\xBF\xBD_01",
       "\"company_id\": \"PT_\xEF\xBF\xBD_01\""},
  };
  // One directory and one path serve all cases; each export replaces the previous case's file.
  const brevimo_test::TempDir temp("veltaro_escape_");
  ASSERT_TRUE(temp.ok());
  const std::string path = temp.File("backup.json");

  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case needs a server account under its own company, hence an app per case and no
    // fixture.
    ExecutiveDesktopApp app("http://localhost:3000", ServerFor(c.company));
    CapturedOutput captured;
    // No sync: the counts are zero and only the escaping of the company id is examined.
    ASSERT_TRUE(app.Login(c.company, "dir", kPassword, UserRole::DIREKTUR));
    ASSERT_TRUE(app.ExportLocalDisasterBackup(path));
    EXPECT_EQ(captured.Err(), "");

    const std::string text = ReadFile(path);
    EXPECT_NE(text.find(c.raw_part), std::string::npos) << text;
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    // For the invalid case the file holds the replacement bytes, not the original one.
    EXPECT_EQ(parsed["meta"]["company_id"], c.in_file);

    ASSERT_TRUE(app.LoadDisasterBackupFromFile(path)) << captured.Err();
    // The load turns the escaped text back into the same company id, closing the round trip.
    EXPECT_EQ(app.LoadedBackupDump().company_id, c.in_file);
  }
}

TEST_F(BackupTest, ExportIntoAMissingDirectoryCannotOpenTheFile) {
  // The parent directory does not exist, so the open fails and the error gives the system's
  // reason.
  const std::string path = Path("missing/backup.json");
  CapturedOutput captured;
  EXPECT_FALSE(app.ExportLocalDisasterBackup(path));
  EXPECT_EQ(captured.Out(), "");
  EXPECT_EQ(captured.Err(), "[ERROR] Gagal membuka file backup tujuan: " + path +
                                "\n[ERROR] Sebab: No such file or directory\n");
  // Nothing at all is created, not even a temporary file.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(BackupTest, ExportOntoADirectoryIsRefusedAndLeavesNoTemporaryFile) {
  const std::string path = Path("backup.json");
  // A directory holding a file sits at the backup's name.
  ASSERT_TRUE(fs::create_directory(path));
  WriteFile(Path("backup.json/inside.txt"), "kept\n");

  CapturedOutput captured;
  EXPECT_FALSE(app.ExportLocalDisasterBackup(path));
  EXPECT_EQ(captured.Out(), "");
  // The export refuses any existing entry that is not a regular file, leaving the directory and
  // its contents as they were.
  EXPECT_EQ(captured.Err(),
            "[ERROR] Backup ditolak: bukan file biasa (folder, device, FIFO atau socket) tidak "
            "ditimpa: " +
                path + "\n");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(ReadFile(Path("backup.json/inside.txt")), "kept\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"backup.json"});
}

TEST_F(BackupTest, ExportOnAFullDiskKeepsTheEarlierBackup) {
  const std::string path = Path("backup.json");
  const std::string earlier = ValidBackupText();
  // The earlier backup is written by this process before the limit applies.
  WriteFile(path, earlier);

  // The child may write no more than 64 bytes to any file, far less than a
  // backup. It checks what the export reported and answers with its status.
  const std::optional<int> status = brevimo_test::RunWithFileSizeLimit(64, [&] {
    CapturedOutput captured;
    if (app.ExportLocalDisasterBackup(path)) return 1;
    if (!captured.Out().empty()) return 2;
    // Under the limit the write fails and the system reports the file as too large; each other
    // outcome maps to its own status for the message below.
    return captured.Err() == "[ERROR] Gagal menulis file backup: " + path +
                                 "\n[ERROR] Sebab: File too large\n"
               ? 0
               : 3;
  });
  // RunWithFileSizeLimit returns no status where the limit cannot be set, and the test is then
  // skipped.
  if (!status) GTEST_SKIP() << "no file size limit on this platform; the seam tests cover it";
  EXPECT_EQ(*status, 0) << "1: reported success, 2: wrote to stdout, 3: wrong error";
  // The earlier backup is intact byte for byte, since the write went to a temporary file that
  // never took its name.
  EXPECT_EQ(ReadFile(path), earlier);
  EXPECT_EQ(Entries(), std::vector<std::string>{"backup.json"});
}

}  // namespace
}  // namespace Veltaro

namespace brevimo_files {
// Failures name the steps.
void PrintTo(FileStep step, std::ostream* out) {
  // Indexed by the step's value, so the names follow the order of FileStep. Google Test finds
  // PrintTo by argument-dependent lookup, which puts step names in failure messages and in
  // PrintToString.
  static const char* const kNames[] = {"create",   "write",           "sync data", "set owner",
                                       "set mode", "sync attributes", "close",     "keep old",
                                       "replace",  "sync directory",  "put back"};
  *out << kNames[static_cast<int>(step)];
}
}  // namespace brevimo_files

namespace Veltaro {

namespace {

// The steps a durable replacement takes, in order. A new backup takes the
// mode of a new file only once it is at its name.
std::vector<brevimo_files::FileStep> DurableSteps(bool replacing = true) {
  using brevimo_files::FileStep;
  // Every export first creates a temporary file, writes it and syncs its data, so the data are on
  // disk before any move.
  std::vector<FileStep> steps = {FileStep::kCreate, FileStep::kWrite, FileStep::kSyncData};
  // A new backup on a platform with owners and modes is moved to its name first and only then
  // given its mode; there is no earlier owner to copy.
  if (!replacing && brevimo_files::kKeepsOwnerAndMode) {
    steps.insert(steps.end(), {FileStep::kReplace, FileStep::kSetMode, FileStep::kSyncAttributes,
                               FileStep::kClose});
  } else {
    // A replacement copies owner and mode from the earlier backup before the close and the move,
    // so the name never shows the new file with other attributes.
    if (brevimo_files::kKeepsOwnerAndMode) {
      steps.insert(steps.end(),
                   {FileStep::kSetOwner, FileStep::kSetMode, FileStep::kSyncAttributes});
    }
    steps.insert(steps.end(), {FileStep::kClose, FileStep::kReplace});
  }
  // The directory is synced last, after the move, where the platform supports it.
  if (brevimo_files::kSyncsDirectory) steps.push_back(FileStep::kSyncDirectory);
  return steps;
}

TEST_F(BackupTest, ExportSyncsTheDataBeforeTheMoveAndTheDirectoryAfter) {
  std::vector<brevimo_files::FileStep> seen;
  // Records each step and lets it go ahead; returning false would make that step fail.
  brevimo_files::SetFileStepHookForTesting([&](brevimo_files::FileStep step) {
    seen.push_back(step);
    return true;
  });
  CapturedOutput quiet;
  ASSERT_TRUE(app.ExportLocalDisasterBackup(Path("backup.json")));
  // The first export makes the file and the second replaces it, so the two orders differ.
  EXPECT_EQ(seen, DurableSteps(false)) << "a new backup";
  seen.clear();
  ASSERT_TRUE(app.ExportLocalDisasterBackup(Path("backup.json")));
  EXPECT_EQ(seen, DurableSteps(true)) << "replacing it";
}

TEST_F(BackupTest, ExportThatFailsAtAnyStepIsAFailure) {
  using brevimo_files::FileStep;
  const std::string path = Path("backup.json");
  // Each step of a replacement fails in turn, one step per iteration.
  for (const FileStep failing : DurableSteps()) {
    SCOPED_TRACE(testing::PrintToString(failing));
    // Only the creation is part of opening; only a failure after the move
    // leaves the new file in place, and says so.
    const std::string message =
        failing == FileStep::kCreate ? "[ERROR] Gagal membuka file backup tujuan: "
        : failing == FileStep::kSyncDirectory
            ? "[ERROR] Backup baru sudah tersimpan, tetapi foldernya tidak dapat disinkronkan ke "
              "disk: "
            : "[ERROR] Gagal menulis file backup: ";
    // Only a directory-sync failure comes after the move, so only then is the earlier backup gone.
    const bool earlier_kept = failing != FileStep::kSyncDirectory;
    const std::string earlier = ValidBackupText();
    // Rewritten every iteration, because the directory-sync case replaces it.
    WriteFile(path, earlier);
    // The hook refuses just the failing step; the export then reports an input/output error as the
    // cause, as the message check below expects.
    brevimo_files::SetFileStepHookForTesting([&](FileStep step) { return step != failing; });
    CapturedOutput captured;
    // ExportDisasterBackup tells a file never written apart from one written but not made durable.
    EXPECT_EQ(app.ExportDisasterBackup(path), earlier_kept
                                                  ? BackupWriteOutcome::kNotWritten
                                                  : BackupWriteOutcome::kWrittenNotDurable);
    // Cleared before the checks, so Entries and ReadFile run without the hook.
    brevimo_files::SetFileStepHookForTesting(nullptr);
    EXPECT_EQ(captured.Out(), "");
    EXPECT_EQ(captured.Err(), message + path + "\n[ERROR] Sebab: Input/output error\n");
    EXPECT_EQ(ReadFile(path) == earlier, earlier_kept);
    EXPECT_EQ(Entries(), std::vector<std::string>{"backup.json"}) << "no temporary file left";
  }
}

// Permission bits as octal text ("0640"), as a reader expects them.
std::string Octal(unsigned int mode) {
  std::ostringstream text;
  // E.g. 0640 prints "0640" and 02640 "02640": a leading '0', then the octal digits.
  text << '0' << std::oct << mode;
  return text.str();
}

std::string Mode(const std::string& path) {
  // fs::status follows links, and the mask keeps the permission bits together with the set-ID and
  // sticky bits.
  return Octal(static_cast<unsigned int>(fs::status(path).permissions() & fs::perms::mask));
}

TEST_F(BackupTest, TheTemporaryFileIsPrivateFromItsFirstByteAndTakesItsModeAtTheEnd) {
  if (!brevimo_files::kKeepsOwnerAndMode) GTEST_SKIP() << "no permission bits on this platform";
  // A replacement keeps the earlier mode whatever the umask, even a read-only 0444; a new backup
  // gets 0666 with the umask's bits removed, so 022 leaves 0644.
  const struct {
    const char* label;
    std::optional<unsigned int> earlier_mode;  // nothing: a new backup
    unsigned int umask;
    unsigned int final_mode;
  } kCases[] = {
      {"replacing a private backup", 0600, 022, 0600},
      {"replacing a group-readable backup", 0640, 077, 0640},
      {"replacing a backup open to all", 0666, 022, 0666},
      {"replacing a read-only backup", 0444, 022, 0444},
      {"a new backup, umask 022", std::nullopt, 022, 0644},
      {"a new backup, umask 027", std::nullopt, 027, 0640},
      {"a new backup, umask 077", std::nullopt, 077, 0600},
      {"a new backup, umask 0", std::nullopt, 0, 0666},
  };
  const std::string path = Path("backup.json");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    // Each case starts without a backup; a missing file is not an error.
    fs::remove(path, ignored);
    // Applies the case's umask for the rest of the iteration.
    const brevimo_test::ScopedUmask mask(c.umask);
    if (c.earlier_mode) {
      WriteFile(path, ValidBackupText());
      fs::permissions(path, static_cast<fs::perms>(*c.earlier_mode));
    } else {
      // The mode a new file gets the usual way, under the same umask.
      WriteFile(Path("plain.txt"), "made the usual way\n");
      // Confirms that final_mode really is what this system gives a new file under this umask.
      EXPECT_EQ(Mode(Path("plain.txt")), Octal(c.final_mode));
      fs::remove(Path("plain.txt"));
    }

    // What a watcher would find at the moment the first byte goes in.
    std::vector<std::string> modes_at_first_write;
    brevimo_files::SetFileStepHookForTesting([&](brevimo_files::FileStep step) {
      // At the first write every entry other than the backup is the temporary file, and its mode
      // is recorded only once.
      if (step == brevimo_files::FileStep::kWrite && modes_at_first_write.empty()) {
        for (const std::string& name : Entries()) {
          if (name != "backup.json") modes_at_first_write.push_back(Mode(Path(name)));
        }
      }
      return true;
    });
    CapturedOutput captured;
    ASSERT_TRUE(app.ExportLocalDisasterBackup(path)) << captured.Err();
    brevimo_files::SetFileStepHookForTesting(nullptr);
    // Exactly one temporary file, mode 0600, whatever the umask or the final mode.
    EXPECT_EQ(modes_at_first_write, std::vector<std::string>{"0600"}) << "the temporary file";
    EXPECT_EQ(Mode(path), Octal(c.final_mode));
  }
}

// A root run keeps the owner and group of the backup it replaces, and its
// mode, set-group-ID bit included (a change of owner clears it).
TEST_F(BackupTest, ARootRunKeepsTheOwnerAndGroupOfTheReplacedBackup) {
  if (!brevimo_files::kKeepsOwnerAndMode || !brevimo_test::RunningAsRoot()) {
    GTEST_SKIP() << "needs root on a system with file owners";
  }
  // An owner and group other than root's, so that keeping them is visible.
  const brevimo_test::FileOwner kOther{4242, 4343};
  const std::string path = Path("backup.json");
  // 02640 adds the set-group-ID bit, which must be set again after the owner is given back.
  for (const unsigned int mode : {0640U, 02640U}) {
    SCOPED_TRACE(Octal(mode));
    WriteFile(path, ValidBackupText());
    ASSERT_TRUE(brevimo_test::SetOwner(path, kOther));
    fs::permissions(path, static_cast<fs::perms>(mode));
    CapturedOutput captured;
    ASSERT_TRUE(app.ExportLocalDisasterBackup(path)) << captured.Err();
    EXPECT_NE(ReadFile(path), ValidBackupText()) << "replaced";
    EXPECT_EQ(brevimo_test::OwnerOf(path), kOther);
    EXPECT_EQ(Mode(path), Octal(mode));
  }
}

// A writer that may not give a file away replaces another user's backup as
// a plain save would: the new file is its own, with the earlier mode.
TEST_F(BackupTest, AnotherUsersBackupIsReplacedAsTheWritersOwn) {
  if (!brevimo_files::kKeepsOwnerAndMode || !brevimo_test::RunningAsRoot()) {
    GTEST_SKIP() << "needs root (to act as another user) on a system with file owners";
  }
  const std::string path = Path("backup.json");
  fs::permissions(dir_, fs::perms::all);  // anyone may add and replace files
  WriteFile(path, ValidBackupText());
  ASSERT_TRUE(brevimo_test::SetOwner(path, {4242, 4343}));
  fs::permissions(path, static_cast<fs::perms>(0644));

  // The export runs in a child process as nobody; 0 means it succeeded with nothing on stderr.
  const std::optional<int> status = brevimo_test::RunAsAccount(brevimo_test::kNobody, [&] {
    CapturedOutput captured;
    return app.ExportLocalDisasterBackup(path) && captured.Err().empty() ? 0 : 1;
  });
  ASSERT_EQ(status, std::optional<int>(0)) << "125: could not become nobody, 1: export failed";
  EXPECT_NE(ReadFile(path), ValidBackupText()) << "replaced";
  // nobody cannot give the file away, so the new file is nobody's, while the mode 0644 is carried
  // over.
  EXPECT_EQ(brevimo_test::OwnerOf(path), brevimo_test::kNobody);
  EXPECT_EQ(Mode(path), "0644");
  EXPECT_EQ(Entries(), std::vector<std::string>{"backup.json"});
}

TEST_F(BackupTest, ExportThroughASymbolicLinkReplacesTheFileItNames) {
  ASSERT_TRUE(fs::create_directory(Path("store")));
  const std::string target = Path("store/backup.json");
  WriteFile(target, "earlier backup\n");
  std::error_code error;
  // A relative target, resolved from the link's own directory.
  fs::create_symlink(fs::path("store") / "backup.json", Path("link.json"), error);
  if (error) GTEST_SKIP() << "symbolic links cannot be made here: " << error.message();

  CapturedOutput captured;
  ASSERT_TRUE(app.ExportLocalDisasterBackup(Path("link.json"))) << captured.Err();
  // The link is kept and still names the same target, so the export replaced the target rather
  // than the link.
  EXPECT_TRUE(fs::is_symlink(Path("link.json")));
  EXPECT_EQ(fs::read_symlink(Path("link.json")), fs::path("store") / "backup.json");
  // The target holds the new backup, whose whistleblower count from the sync is 1.
  EXPECT_NE(ReadFile(target).find("\"lapor_pak_count\": 1"), std::string::npos);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.json", "store"}));
  // The store directory holds only the backup: the temporary file went beside the target and took
  // its name.
  EXPECT_EQ(fs::directory_iterator(Path("store"))->path().filename(), "backup.json");

  // A loop of links names no file: nothing is written.
  fs::create_symlink("loop_b.json", Path("loop_a.json"), error);
  fs::create_symlink("loop_a.json", Path("loop_b.json"), error);
  captured.Clear();
  EXPECT_FALSE(app.ExportLocalDisasterBackup(Path("loop_a.json")));
  // Opening the looped name fails with the system's reason.
  EXPECT_EQ(captured.Err(), "[ERROR] Gagal membuka file backup tujuan: " + Path("loop_a.json") +
                                "\n[ERROR] Sebab: Too many levels of symbolic links\n");
}

// In a folder like /tmp another user may plant any name. A link there is
// not followed and a file there not replaced, unless the runner or the
// folder's owner owns it; a device is never replaced. Each refusal names
// its rule and leaves what was planted as it was.
TEST_F(BackupTest, ANamePlantedByAnotherUserIsRefusedAndLeftAsItWas) {
  if (!brevimo_files::kKeepsOwnerAndMode || !brevimo_test::RunningAsRoot()) {
    GTEST_SKIP() << "needs root (to act as another user) on a system with file owners";
  }
  const std::string victim = Path("victim.txt");
  WriteFile(victim, "root's own file\n");
  const std::string shared = Path("shared");
  ASSERT_TRUE(fs::create_directory(shared));
  // 0755 lets the nobody account enter dir_ but not write there; the shared directory's 01777
  // makes it writable by all, with the sticky bit.
  ASSERT_TRUE(brevimo_test::SetMode(dir_, 0755));
  ASSERT_TRUE(brevimo_test::SetMode(shared, 01777));
  // The backup's name inside the shared directory.
  const std::string path = (fs::path(shared) / "backup.json").string();
  const struct {
    const char* label;
    std::function<bool()> plant;  // as nobody
    const char* reason;
  } kCases[] = {
      {"another user's link",
       [&] {
         std::error_code error;
         fs::create_symlink(victim, path, error);
         return !error;
       },
       "tautan simbolik milik pengguna lain di folder bersama (sticky, dapat ditulis semua "
       "orang) tidak diikuti"},
      {"another user's file open to all",
       [&] {
         return brevimo_test::WriteFile(path, "nobody's\n") && brevimo_test::SetMode(path, 0666);
       },
       "file milik pengguna lain di folder bersama (sticky, dapat ditulis semua orang) tidak "
       "ditimpa"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    fs::remove(path, ignored);
    // The plant runs in a child process as nobody.
    ASSERT_EQ(brevimo_test::RunAsAccount(brevimo_test::kNobody, [&] { return c.plant() ? 0 : 1; }),
              0);
    // The entry's mode before the export, compared afterwards to show nothing was changed.
    const std::optional<unsigned int> mode = brevimo_test::ModeOf(path);
    CapturedOutput captured;
    EXPECT_EQ(app.ExportDisasterBackup(path), BackupWriteOutcome::kNotWritten);
    EXPECT_EQ(captured.Out(), "");
    EXPECT_EQ(captured.Err(),
              std::string("[ERROR] Backup ditolak: ") + c.reason + ": " + path + "\n");
    // The link was not followed: the file it names is untouched.
    EXPECT_EQ(ReadFile(victim), "root's own file\n");
    // The planted entry still belongs to nobody, and no temporary file is left in the shared
    // directory.
    EXPECT_EQ(brevimo_test::EntryOwnerOf(path)->uid, brevimo_test::kNobody.uid);
    EXPECT_EQ(brevimo_test::ModeOf(path), mode);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shared)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"backup.json"}) << "no temporary file left";
  }

  // A device node stays one, wherever it is.
  const std::string device = Path("device.json");
  // Made outside the shared directory, so the refusal is for the kind of entry, not for its owner.
  ASSERT_TRUE(brevimo_test::MakeCharacterDevice(device));
  CapturedOutput captured;
  EXPECT_EQ(app.ExportDisasterBackup(device), BackupWriteOutcome::kNotWritten);
  EXPECT_EQ(captured.Err(),
            "[ERROR] Backup ditolak: bukan file biasa (folder, device, FIFO atau "
            "socket) tidak ditimpa: " +
                device + "\n");
  // symlink_status looks at the entry itself rather than at anything it might name.
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

TEST_F(BackupTest, LoadRefusesFilesThatAreNotBackupsAndKeepsTheDump) {
  const std::string valid = ValidBackupText();
  // Well-formed but nested 300000 levels deep; refused like every other top level that is not an
  // object.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  // Each case is refused with the same message: unparsable text, a top level that is not an
  // object, a missing or mistyped field, a count that is not a whole number from 0 to 2^64 - 1,
  // invalid UTF-8, a size over kMaxBackupBytes even when only whitespace makes it so, and a key
  // given twice at any depth.
  const struct {
    const char* label;
    std::string contents;
  } kCases[] = {
      {"empty", ""},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"not JSON", "backup_disaster_recovery"},
      {"trailing garbage", valid + " x"},
      {"array", "[]"},
      {"string", "\"backup\""},
      {"deep nesting", deep},
      {"no meta", "{\"summary\": {" + Counts("1", "1", "1") + "}}"},
      {"meta not an object", "{\"meta\": \"PT\", \"summary\": {" + Counts("1", "1", "1") + "}}"},
      {"no summary", "{\"meta\": {" + Meta("PT") + "}}"},
      {"company id a number",
       BackupText("\"backup_id\": \"b\", \"company_id\": 7, \"exported_at\": \"t\"",
                  Counts("1", "1", "1"))},
      {"backup id missing",
       BackupText("\"company_id\": \"c\", \"exported_at\": \"t\"", Counts("1", "1", "1"))},
      {"exported_at null",
       BackupText("\"backup_id\": \"b\", \"company_id\": \"c\", \"exported_at\": null",
                  Counts("1", "1", "1"))},
      {"count missing",
       BackupText(Meta("PT"), "\"attendances_count\": 1, \"submissions_count\": 1")},
      {"count a string", BackupText(Meta("PT"), Counts("\"2\"", "1", "1"))},
      {"count negative", BackupText(Meta("PT"), Counts("1", "-1", "1"))},
      {"count a fraction", BackupText(Meta("PT"), Counts("1", "1", "1.5"))},
      {"count beyond 64 bits", BackupText(Meta("PT"), Counts("18446744073709551616", "1", "1"))},
      {"count a boolean", BackupText(Meta("PT"), Counts("true", "1", "1"))},
      {"invalid UTF-8", BackupText(Meta("PT_\xFF"), Counts("1", "1", "1"))},
      {"over 1 MiB", valid + std::string(kMaxBackupBytes, ' ')},
      {"meta twice", "{\"meta\": {" + Meta("PT_LAIN") + "}, \"meta\": {" + Meta("PT_LAIN") +
                         "}, \"summary\": {" + Counts("1", "1", "1") + "}}"},
      {"a key twice in meta",
       BackupText(Meta("PT_LAIN") + ", \"company_id\": \"PT_LAIN\"", Counts("1", "1", "1"))},
      {"a key twice deeper",
       BackupText(Meta("PT_LAIN") + ", \"extra\": [{\"a\": 1, \"a\": 2}]", Counts("1", "1", "1"))},
  };

  const std::string good = Path("good.json");
  WriteFile(good, valid);
  ASSERT_TRUE(Load(good));
  // A good file is loaded first, so the checks below show that a refusal leaves a loaded dump in
  // place rather than resetting it.
  const LocalBackupDump before = app.LoadedBackupDump();

  const std::string path = Path("bad.json");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteFile(path, c.contents);
    CapturedOutput captured;
    EXPECT_FALSE(app.LoadDisasterBackupFromFile(path));
    EXPECT_EQ(captured.Out(), "");
    // Every kind of refusal gives the same single line.
    EXPECT_EQ(captured.Err(), "[ERROR] File backup Disaster Recovery tidak valid: " + path + "\n");
    ExpectSameDump(app.LoadedBackupDump(), before);
  }
}

TEST_F(BackupTest, LoadRefusesAFifoAtOnceAndKeepsTheDump) {
  const std::string path = Path("backup.json");
  if (!brevimo_test::MakeFifo(path)) GTEST_SKIP() << "no FIFOs on this platform";
  const LocalBackupDump before = app.LoadedBackupDump();
  CapturedOutput captured;
  EXPECT_FALSE(app.LoadDisasterBackupFromFile(path));  // returns: no writer is waited for
  EXPECT_EQ(captured.Out(), "");
  EXPECT_EQ(captured.Err(), "[ERROR] File backup Disaster Recovery tidak valid: " + path + "\n");
  ExpectSameDump(app.LoadedBackupDump(), before);
}

TEST_F(BackupTest, LoadOfAPathThatCannotBeReadFailsAndKeepsTheDump) {
  const std::string good = Path("good.json");
  WriteFile(good, ValidBackupText());
  ASSERT_TRUE(Load(good));
  const LocalBackupDump before = app.LoadedBackupDump();
  ASSERT_TRUE(fs::create_directory(Path("folder")));

  const struct {
    std::string path;
    const char* reason;
  } kCases[] = {{Path("missing.json"), "No such file or directory"},
                {Path("folder"), "Is a directory"}};
  // A missing file and a directory fail at the open, with the system's reason, unlike the content
  // refusals in the test above.
  for (const auto& [path, reason] : kCases) {
    SCOPED_TRACE(path);
    CapturedOutput captured;
    EXPECT_FALSE(app.LoadDisasterBackupFromFile(path));
    EXPECT_EQ(captured.Out(), "");
    EXPECT_EQ(captured.Err(), "[ERROR] Gagal membuka file backup Disaster Recovery: " + path +
                                  "\n[ERROR] Sebab: " + reason + "\n");
    ExpectSameDump(app.LoadedBackupDump(), before);
  }
}

TEST_F(BackupTest, LoadTakesEverythingFromTheFileAndNeedsNoLogin) {
  // This app never logs in or syncs: the load takes everything it needs from the file.
  ExecutiveDesktopApp offline("http://localhost:3000", ServerFor(kCompany));
  // An empty company id loads as IMPORTED_PT, "-0" reads as zero, the largest 64-bit count is
  // kept, and a file of exactly kMaxBackupBytes, padded with spaces, still loads.
  const struct {
    const char* label;
    std::string contents;
    const char* company;
    std::uint64_t attendances, submissions, reports;
  } kCases[] = {
      {"another company", ValidBackupText(), "PT_LAIN", 150, 42, 5},
      {"empty company id, edge counts",
       BackupText(Meta(""), Counts("0", "-0", "18446744073709551615")), "IMPORTED_PT", 0, 0,
       18446744073709551615U},
      {"exactly 1 MiB",
       ValidBackupText() + std::string(kMaxBackupBytes - ValidBackupText().size(), ' '), "PT_LAIN",
       150, 42, 5},
  };
  const std::string path = Path("backup.json");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteFile(path, c.contents);
    CapturedOutput captured;
    ASSERT_TRUE(offline.LoadDisasterBackupFromFile(path)) << captured.Err();
    const LocalBackupDump& dump = offline.LoadedBackupDump();
    EXPECT_EQ(dump.company_id, c.company);
    // Taken unchanged from exported_at as Meta writes it.
    EXPECT_EQ(dump.backup_timestamp, "Wed Aug 26 16:00:00 2026");
    EXPECT_EQ(dump.restore_mode, "DISASTER_RECOVERY_RESTORE");
    EXPECT_EQ(dump.total_users, 0U);
    EXPECT_EQ(dump.total_attendances, c.attendances);
    EXPECT_EQ(dump.total_submissions, c.submissions);
    EXPECT_EQ(dump.total_whistleblower_reports, c.reports);
    EXPECT_TRUE(dump.is_loaded);
  }
  EXPECT_TRUE(offline.GetCompanyAttendanceRecap().empty());  // the lists stay apart
}

// ---------------------------------------------------------------------------
// Reading back this run's backup
// ---------------------------------------------------------------------------

// The restore stage reads the file the export committed, and nothing else:
// none when there was no export or it failed; a file that took the name
// since is not this run's backup; a file the export wrote but that no
// longer reads as a backup fails the read-back.
TEST_F(BackupTest, TheReadBackReadsOnlyTheFileThisRunCommitted) {
  const std::string path = Path("backup.json");
  const std::string none =
      "[ERROR] Tidak ada backup Disaster Recovery dari proses ini untuk dibaca kembali.\n";
  CapturedOutput captured;
  // Before any export there is nothing to read back, and no dump is loaded.
  EXPECT_FALSE(app.LoadCommittedDisasterBackup()) << "no export yet";
  EXPECT_EQ(captured.Err(), none);
  EXPECT_FALSE(app.LoadedBackupDump().is_loaded);

  ASSERT_TRUE(app.ExportLocalDisasterBackup(path));
  captured.Clear();
  // The read-back after a successful export loads the company that export wrote.
  ASSERT_TRUE(app.LoadCommittedDisasterBackup()) << captured.Err();
  EXPECT_NE(captured.Out().find("[RESTORE SUCCESS]"), std::string::npos);
  EXPECT_EQ(app.LoadedBackupDump().company_id, kCompany);

  // Another file moved to the name since: not this run's (where files
  // have an identity to tell them apart).
  if (brevimo_files::kHoldsFolders) {
    WriteFile(Path("other.json"), ValidBackupText());
    // The rename puts a valid backup at the same name, but it is another file.
    fs::rename(Path("other.json"), path);
    captured.Clear();
    EXPECT_FALSE(app.LoadCommittedDisasterBackup());
    EXPECT_EQ(captured.Err(),
              "[ERROR] File backup Disaster Recovery sudah diganti sejak ditulis, tidak dibaca: " +
                  path + "\n");
  }

  // A failed export leaves nothing to read back, whatever is at the name.
  fs::remove(path);
  ASSERT_TRUE(fs::create_directory(path));
  // The export onto a directory fails, and from then on the earlier committed backup no longer
  // counts either.
  EXPECT_FALSE(app.ExportLocalDisasterBackup(path));
  captured.Clear();
  EXPECT_FALSE(app.LoadCommittedDisasterBackup());
  EXPECT_EQ(captured.Err(), none);
  fs::remove(path);

  // The very file, spoilt in place after the export: a failed read-back.
  ASSERT_TRUE(app.ExportLocalDisasterBackup(path));
  {
    // Opened for reading and writing, so the file is not truncated and stays the same file; its
    // first bytes are overwritten so that it no longer parses.
    std::ofstream spoil(path, std::ios::binary | std::ios::in | std::ios::out);
    spoil << "not json";
  }
  captured.Clear();
  EXPECT_FALSE(app.LoadCommittedDisasterBackup());
  // The same file, whose contents no longer read as a backup, gets the invalid-file message.
  EXPECT_EQ(captured.Err(), "[ERROR] File backup Disaster Recovery tidak valid: " + path + "\n");
}

// In a folder like /tmp another user plants a backup of their own at the
// name: the export refuses it, and the restore stage never loads it.
TEST_F(BackupTest, APlantedBackupIsNeverReadBack) {
  if (!brevimo_files::kKeepsOwnerAndMode || !brevimo_test::RunningAsRoot()) {
    GTEST_SKIP() << "needs root (to act as another user) on a system with file owners";
  }
  const std::string shared = Path("shared");
  ASSERT_TRUE(fs::create_directory(shared));
  ASSERT_TRUE(brevimo_test::SetMode(dir_, 0755));
  // As in the planted-name test: the shared directory is writable by all and sticky.
  ASSERT_TRUE(brevimo_test::SetMode(shared, 01777));
  const std::string path = (fs::path(shared) / "backup.json").string();
  // A valid backup with counts of 999, so that loading it would show plainly in the dump.
  const std::string planted =
      R"({"meta":{"backup_id":"x","company_id":"PT_PLANTED","exported_at":"now"},)"
      R"("summary":{"attendances_count":999,"submissions_count":999,"lapor_pak_count":999}})";
  ASSERT_EQ(
      brevimo_test::RunAsAccount(brevimo_test::kNobody,
                                 [&] { return brevimo_test::WriteFile(path, planted) ? 0 : 1; }),
      0);
  // The planted file loads on its own, so the refusal below comes from who owns it, not from its
  // content.
  ASSERT_TRUE(Load(path)) << "the planted file reads as a backup";
  // A fresh app whose dump has never been loaded, unlike the fixture's after the Load above.
  ExecutiveDesktopApp fresh{"http://localhost:3000", ServerFor(kCompany)};
  CapturedOutput captured;
  ASSERT_TRUE(fresh.Login(kCompany, "dir", kPassword, UserRole::DIREKTUR));
  ASSERT_TRUE(fresh.SyncDataWithServer());
  // The export refuses to replace nobody's file, so nothing is committed and the read-back finds
  // nothing.
  EXPECT_EQ(fresh.ExportDisasterBackup(path), BackupWriteOutcome::kNotWritten);
  EXPECT_FALSE(fresh.LoadCommittedDisasterBackup());
  EXPECT_FALSE(fresh.LoadedBackupDump().is_loaded) << "the planted backup was loaded";
  // The planted text is left as it was.
  EXPECT_EQ(brevimo_test::ReadFile(path), planted);
}

// ---------------------------------------------------------------------------
// File name
// ---------------------------------------------------------------------------

TEST(BackupFileNameTest, AcceptsOnlyPlainIdentifiers) {
  // Only ASCII letters, digits, '-' and '_' pass, giving "backup_disaster_recovery_" + id +
  // ".json"; an empty id, dots, separators, spaces, quotes, an embedded NUL, a newline or
  // non-ASCII bytes give no name.
  const struct {
    std::string company;
    std::optional<std::string> name;
  } kCases[] = {
      {"PT_BREVIMO_PALM_01", "backup_disaster_recovery_PT_BREVIMO_PALM_01.json"},
      {"a-Z_9", "backup_disaster_recovery_a-Z_9.json"},
      {"", std::nullopt},
      {"..", std::nullopt},
      {"../etc/passwd", std::nullopt},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
      {"a b", std::nullopt},
      {"a.b", std::nullopt},
      {"PT\"01", std::nullopt},
      {std::string("PT\0X", 4), std::nullopt},
      {"PT\n", std::nullopt},
      {"PT_\xC3\xA9", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.company);
    EXPECT_EQ(BackupFileNameFor(c.company), c.name);
  }
}

}  // namespace
}  // namespace Veltaro
