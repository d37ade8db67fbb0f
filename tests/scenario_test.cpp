// Runs the built veltaro_desktop in an empty directory and compares its whole
// standard output with the golden file. The parts that change from run to
// run are written in the golden file as {{NS}} (a nanosecond clock reading),
// {{CODE}} (the one-time code) and {{SIGNATURE}} (the purchase-order
// signature); they are matched by pattern and then checked by value.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "support/test_support.h"

namespace {

using brevimo::SecureAuthEngine;

using brevimo_test::ReadFile;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));  // a last line without a line feed
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::int64_t Now(std::int64_t units_per_second) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return static_cast<std::int64_t>(ns) / (1000000000 / units_per_second);
}

struct DesktopRun {
  int exit_status = -1;
  std::string out;
  std::string err;
  std::string backup;  // the backup file it left, "" when none
  // Clock readings taken just before the start and just after the end.
  std::int64_t start_ns = 0, end_ns = 0;
};

constexpr char kBackupName[] = "backup_disaster_recovery_PT_BREVIMO_PALM_01.json";

// A backup as an earlier run of the scenario wrote it.
constexpr char kEarlierBackup[] =
    "{\n"
    "  \"meta\": {\n"
    "    \"backup_id\": \"bak_cpp_local_1797120000000000000\",\n"
    "    \"company_id\": \"PT_BREVIMO_PALM_01\",\n"
    "    \"exported_at\": \"Sat Dec 12 23:20:00 2026\",\n"
    "    \"exported_by\": \"Direktur Utama PT (DIREKTUR)\",\n"
    "    \"disaster_recovery_version\": \"2.5.0-BREVIMO-NATIVE-CPP\"\n"
    "  },\n"
    "  \"summary\": {\n"
    "    \"attendances_count\": 2,\n"
    "    \"submissions_count\": 2,\n"
    "    \"lapor_pak_count\": 1\n"
    "  }\n"
    "}\n";

struct DesktopOptions {
  // Settings for the run, on top of all of the program's cleared.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Where standard output goes instead of being captured, when set.
  std::string stdout_path;
  // Whether the directory holds kEarlierBackup before the run.
  bool earlier_backup = false;
  // Whether the run may not replace its backup, which it can still read.
  bool backup_cannot_be_replaced = false;
  // When set, the directory is shared like /tmp (sticky, open to all) and
  // another user has planted a symbolic link to this file at the backup's
  // name (tests running as root).
  std::string other_users_link_to;
};

// The message of a backup that cannot be replaced, as the way of refusing
// it makes the export fail: the new file cannot be made beside it (POSIX),
// or cannot take its place while the test holds it (Windows).
constexpr char kNothingToReadBack[] =
    "[ERROR] Tidak ada backup Disaster Recovery dari proses ini untuk dibaca kembali.\n";

// Then the read-back stage finds no backup of this run to read.
std::string CannotReplaceBackupMessage() {
  return std::string(brevimo_test::kHasOwnersAndModes ? "[ERROR] Gagal membuka file backup tujuan: "
                                                      : "[ERROR] Gagal menulis file backup: ") +
         kBackupName + "\n[ERROR] Sebab: Permission denied\n" + kNothingToReadBack;
}

constexpr char kNoNewBackupMessage[] =
    "[ERROR] Aplikasi selesai tanpa backup Disaster Recovery baru.\n";

// GoldenWithoutTheBackup is the golden report of a run that wrote no
// backup: without the lines of the written backup and of its reading back,
// and the panel without a loaded dump.
std::string GoldenWithoutTheBackup() {
  std::string golden = ReadFile(SCENARIO_GOLDEN_PATH);
  const std::string written =
      std::string("[BACKUP SUCCESS] Dump database lokal berhasil disimpan di: ") + kBackupName +
      "\n[INFO] File ini dapat digunakan kapan saja ketika server gagal total!\n";
  const std::string read_back =
      std::string("[RESTORE SUCCESS] Backup Disaster Recovery lokal berhasil dibaca dari: ") +
      kBackupName +
      "\n[INFO] Data teks & angka presensi, pengajuan, dan insiden siap digunakan dalam mode "
      "Offline Server Down!\n";
  const std::string loaded =
      " Backup Dump Loaded : YA (TERLOAD KAPAN SAJA)\n Total Record User   : 0\n Total Record "
      "Absen  : 2\n Total Record Submis : 2\n Total Record Whistle: 1\n";
  const std::pair<std::string, std::string> kChanges[] = {
      {written, ""}, {read_back, ""}, {loaded, " Backup Dump Loaded : BELUM DILOAD\n"}};
  for (const auto& [from, to] : kChanges) {
    const std::string::size_type at = golden.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) golden.replace(at, from.size(), to);
  }
  return golden;
}

// RunDesktop runs the program (through the target's emulator, if any) in a
// new directory with its settings cleared, as |desktop| says.
DesktopRun RunDesktop(const DesktopOptions& desktop = {}) {
  namespace fs = std::filesystem;
  DesktopRun run;
  const brevimo_test::TempDir directory("veltaro_scenario_");
  const brevimo_test::TempDir program_copy("veltaro_program_");
  if (!directory.ok() || !program_copy.ok()) return run;
  const fs::path backup = directory.path() / kBackupName;
  brevimo_test::ProcessOptions options;
  options.working_directory = directory.path().string();
  options.stdout_path = desktop.stdout_path;
  for (const char* setting : {"VELTARO_EXEC_PASSWORD", "BREVIMO_SESSION_SIGNING_KEY",
                              "BREVIMO_TOTP_SECRET", "BREVIMO_SHA256_PATH"}) {
    options.env.emplace_back(setting, std::nullopt);
  }
  options.env.insert(options.env.end(), desktop.env.begin(), desktop.env.end());
  if (desktop.earlier_backup && !brevimo_test::WriteFile(backup, kEarlierBackup)) return run;

  // A backup that cannot be replaced stays readable: on POSIX the directory
  // takes no new file, on Windows the test holds the file open for the run.
  std::string program = VELTARO_DESKTOP_PATH;
  brevimo_test::FileHold hold;
  const fs::perms kReadOnly =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms kReadOnlyDirectory =
      kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  std::error_code error;
  if (desktop.backup_cannot_be_replaced) {
    if (!brevimo_test::kHasOwnersAndModes) {
      if (!hold.Hold(backup)) error = std::make_error_code(std::errc::permission_denied);
    } else if (brevimo_test::RunningAsRoot()) {
      // Root writes anywhere: the program runs as another user, from a copy
      // that user can reach, in a directory that stays root's alone.
      options.run_as = brevimo_test::kNobody;
      program = (program_copy.path() / fs::path(program).filename()).string();
      fs::copy_file(VELTARO_DESKTOP_PATH, program, error);
      const std::pair<fs::path, fs::perms> kModes[] = {
          {program, kReadOnlyDirectory},
          {program_copy.path(), kReadOnlyDirectory},
          {backup, kReadOnly | fs::perms::owner_write},
          {directory.path(), kReadOnlyDirectory | fs::perms::owner_write},
      };
      for (const auto& [path, mode] : kModes) {
        if (!error) fs::permissions(path, mode, error);
      }
    } else {
      fs::permissions(directory.path(), kReadOnlyDirectory, error);
    }
    if (error) {
      ADD_FAILURE() << "cannot make the backup unreplaceable: " << error.message();
      return run;
    }
  }

  if (!desktop.other_users_link_to.empty()) {
    const auto plant = [&] {
      std::error_code link_error;
      fs::create_symlink(desktop.other_users_link_to, backup, link_error);
      return link_error ? 1 : 0;
    };
    if (!brevimo_test::SetMode(directory.path().string(), 01777) ||
        brevimo_test::RunAsAccount(brevimo_test::kNobody, plant).value_or(1) != 0) {
      ADD_FAILURE() << "cannot plant another user's link";
      return run;
    }
  }

  run.start_ns = Now(1000000000);
  const brevimo_test::ProcessResult result =
      brevimo_test::RunProcess(brevimo_test::TargetCommand(program), options);
  run.end_ns = Now(1000000000);
  run.exit_status = result.exit_status;
  run.out = result.out;
  run.err = result.err;
  run.backup = ReadFile(backup);
  // Writable again, so that the directory can be removed.
  fs::permissions(directory.path(), fs::perms::owner_all, fs::perm_options::add, error);
  return run;
}

std::string EscapeForRegex(const std::string& text) {
  static const std::string kSpecial = R"(\^$.|?*+()[]{}/-)";
  std::string escaped;
  for (char c : text) {
    if (kSpecial.find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// MatchGolden compares |actual| with |golden| line by line and collects what
// each placeholder matched, in order of appearance.
struct Placeholders {
  std::vector<std::string> nanoseconds;
  std::vector<std::string> codes;
  std::vector<std::string> signatures;
};

Placeholders MatchGolden(const std::string& golden, const std::string& actual) {
  static const struct {
    const char* token;
    const char* pattern;
  } kTokens[] = {
      {"{{NS}}", "([0-9]{19})"},
      {"{{CODE}}", "([0-9]{6})"},
      {"{{SIGNATURE}}", "([0-9a-f]{64})"},
  };
  Placeholders found;
  const std::vector<std::string> want = SplitLines(golden);
  const std::vector<std::string> got = SplitLines(actual);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(actual.empty() ? '\0' : actual.back(), '\n');
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const std::string& line = want[i];
    if (line.find("{{") == std::string::npos) {
      EXPECT_EQ(got[i], line);
      continue;
    }
    std::string pattern;
    std::vector<std::vector<std::string>*> targets;
    std::string::size_type pos = 0;
    while (pos < line.size()) {
      const auto open = line.find("{{", pos);
      if (open == std::string::npos) {
        pattern += EscapeForRegex(line.substr(pos));
        break;
      }
      pattern += EscapeForRegex(line.substr(pos, open - pos));
      const auto close = line.find("}}", open) + 2;
      const std::string token = line.substr(open, close - open);
      for (const auto& t : kTokens) {
        if (token == t.token) pattern += t.pattern;
      }
      targets.push_back(token == "{{NS}}"     ? &found.nanoseconds
                        : token == "{{CODE}}" ? &found.codes
                                              : &found.signatures);
      pos = close;
    }
    std::smatch match;
    if (!std::regex_match(got[i], match, std::regex(pattern))) {
      ADD_FAILURE() << "expected a line like: " << line << "\n                got: " << got[i];
      continue;
    }
    for (std::size_t g = 0; g < targets.size(); ++g) targets[g]->push_back(match[g + 1]);
  }
  return found;
}

TEST(ScenarioTest, PrintsTheGoldenReportAndWritesTheBackup) {
  // The child runs with the built-in secret; so does the check of its code.
  const brevimo_test::ScopedEnv builtin_secret("BREVIMO_TOTP_SECRET", std::nullopt);
  const DesktopRun run = RunDesktop();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");

  const Placeholders found = MatchGolden(ReadFile(SCENARIO_GOLDEN_PATH), run.out);

  // The backup file: fourteen lines, its id and export time from the clock.
  const std::vector<std::string> backup = SplitLines(run.backup);
  const std::string backup_golden =
      "{\n"
      "  \"meta\": {\n"
      "    \"backup_id\": \"bak_cpp_local_{{NS}}\",\n"
      "    \"company_id\": \"PT_BREVIMO_PALM_01\",\n"
      "    \"exported_at\": \"{{TIME}}\",\n"
      "    \"exported_by\": \"Direktur Utama PT (DIREKTUR)\",\n"
      "    \"disaster_recovery_version\": \"2.5.0-BREVIMO-NATIVE-CPP\"\n"
      "  },\n"
      "  \"summary\": {\n"
      "    \"attendances_count\": 2,\n"
      "    \"submissions_count\": 2,\n"
      "    \"lapor_pak_count\": 1\n"
      "  }\n"
      "}\n";
  const std::vector<std::string> want_backup = SplitLines(backup_golden);
  ASSERT_EQ(backup.size(), 14u);
  std::vector<std::string> nanoseconds;
  for (std::size_t i = 0; i < 14; ++i) {
    SCOPED_TRACE("backup line " + std::to_string(i + 1));
    std::smatch match;
    if (i == 2) {
      ASSERT_TRUE(std::regex_match(
          backup[i], match, std::regex(R"re(    "backup_id": "bak_cpp_local_([0-9]{19})",)re")));
      nanoseconds.push_back(match[1]);
    } else if (i == 4) {
      EXPECT_TRUE(std::regex_match(
          backup[i],
          std::regex(R"re(    "exported_at": "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] )re"
                     R"re([0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}",)re")))
          << backup[i];
    } else {
      EXPECT_EQ(backup[i], want_backup[i]);
    }
  }

  // Every nanosecond id lies within the run and the ids follow the order of
  // the stages: backup, field alert, the two AI jobs.
  nanoseconds.insert(nanoseconds.end(), found.nanoseconds.begin(), found.nanoseconds.end());
  ASSERT_EQ(nanoseconds.size(), 4u);
  std::int64_t previous = run.start_ns;
  for (const std::string& digits : nanoseconds) {
    const std::int64_t value = std::stoll(digits);
    EXPECT_GE(value, previous);
    EXPECT_LE(value, run.end_ns);
    previous = value;
  }

  // The one-time code is the code of a 30-second step within the run.
  ASSERT_EQ(found.codes.size(), 1u);
  const std::string secret = SecureAuthEngine::generate_totp_secret();
  bool code_matches = false;
  for (std::int64_t t = run.start_ns / 1000000000; t <= run.end_ns / 1000000000 + 1; ++t) {
    code_matches |= SecureAuthEngine::generate_totp_code(secret, t, 30) == found.codes[0];
  }
  EXPECT_TRUE(code_matches) << found.codes[0];

  // The signature is the SHA-256 of the last approval step at a millisecond
  // within the run.
  ASSERT_EQ(found.signatures.size(), 1u);
  bool signature_matches = false;
  for (std::int64_t ms = run.start_ns / 1000000; ms <= run.end_ns / 1000000 && !signature_matches;
       ++ms) {
    signature_matches = SecureAuthEngine::sha256("PO-VT-01:dir_exec:3:APPROVED:" +
                                                 std::to_string(ms)) == found.signatures[0];
  }
  EXPECT_TRUE(signature_matches) << found.signatures[0];
}

TEST(ScenarioTest, WrongPasswordEndsWithStatusOneBeforeSynchronising) {
  DesktopOptions options;
  options.env = {{"VELTARO_EXEC_PASSWORD", "not-the-password"}};
  const DesktopRun run = RunDesktop(options);
  EXPECT_EQ(run.exit_status, 1);
  const std::string golden = ReadFile(SCENARIO_GOLDEN_PATH);
  const std::string banner = golden.substr(0, golden.find("[SUCCESS]"));
  EXPECT_EQ(run.out, banner);
  EXPECT_EQ(run.err, "[ERROR] Login ditolak: kredensial tidak valid.\n");
  EXPECT_EQ(run.backup, "");
}

TEST(ScenarioTest, AReportThatCannotBeWrittenEndsWithStatusTwo) {
  const std::optional<std::string> full = brevimo_test::FullDevicePath();
  if (!full) GTEST_SKIP() << "no device here on which every write fails";
  DesktopOptions options;
  options.stdout_path = *full;
  const DesktopRun run = RunDesktop(options);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "[ERROR] Laporan tidak dapat ditulis ke standard output.\n");
  EXPECT_NE(run.backup, "") << "every stage still ran";
}

// The stages after the failed export still run, and their report is the
// same but for the backup: the earlier one is not read back, as it is not
// this run's. The status and the last line on standard error tell that no
// new backup exists.
TEST(ScenarioTest, ARunWithoutANewBackupEndsWithStatusThreeAfterEveryStage) {
  const brevimo_test::ScopedEnv builtin_secret("BREVIMO_TOTP_SECRET", std::nullopt);
  DesktopOptions options;
  options.earlier_backup = true;
  options.backup_cannot_be_replaced = true;
  const DesktopRun run = RunDesktop(options);
  EXPECT_EQ(run.exit_status, 3);
  MatchGolden(GoldenWithoutTheBackup(), run.out);
  EXPECT_EQ(run.err, CannotReplaceBackupMessage() + kNoNewBackupMessage);
  EXPECT_EQ(run.backup, kEarlierBackup);
}

// In a folder like /tmp, a link that another user planted at the backup's
// name is never followed: the run refuses, names the rule, and ends with 3.
TEST(ScenarioTest, AnotherUsersLinkAtTheBackupsNameIsRefusedWithStatusThree) {
  if (!brevimo_test::RunningAsRoot() || !brevimo_test::kHasSymbolicLinks) {
    GTEST_SKIP() << "needs root (to act as another user) on a system with owners and links";
  }
  const brevimo_test::ScopedEnv builtin_secret("BREVIMO_TOTP_SECRET", std::nullopt);
  const brevimo_test::TempDir elsewhere("veltaro_victim_");
  ASSERT_TRUE(elsewhere.ok());
  const std::string victim = elsewhere.File("victim.txt");
  ASSERT_TRUE(brevimo_test::WriteFile(victim, "root's own file\n"));
  DesktopOptions options;
  options.other_users_link_to = victim;
  const DesktopRun run = RunDesktop(options);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.err,
            std::string("[ERROR] Backup ditolak: tautan simbolik milik pengguna lain di folder "
                        "bersama (sticky, dapat ditulis semua orang) tidak diikuti: ") +
                kBackupName + "\n" +
                // The read-back stage reads nothing that the export refused.
                kNothingToReadBack + kNoNewBackupMessage);
  EXPECT_EQ(brevimo_test::ReadFile(victim), "root's own file\n");
}

TEST(ScenarioTest, ALostReportOutweighsAMissingBackup) {
  const std::optional<std::string> full = brevimo_test::FullDevicePath();
  if (!full) GTEST_SKIP() << "no device here on which every write fails";
  DesktopOptions options;
  options.stdout_path = *full;
  options.earlier_backup = true;
  options.backup_cannot_be_replaced = true;
  const DesktopRun run = RunDesktop(options);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, CannotReplaceBackupMessage() +
                         "[ERROR] Laporan tidak dapat ditulis ke standard output.\n" +
                         kNoNewBackupMessage);
  EXPECT_EQ(run.backup, kEarlierBackup);
}

}  // namespace
