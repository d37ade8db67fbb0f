// Disaster-recovery backup export: the session's identity and the sizes of
// the synchronised lists, as a small JSON document.
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/clock.h"
#include "backup/backup_keys.h"
#include "files/file_group.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

constexpr char kBackupFormatVersion[] = "2.5.0-BREVIMO-NATIVE-CPP";

// How often a commit that another run's backup overtook is tried again.
constexpr int kCommitAttempts = 8;

// RefusalReason says, for the error line, which rule refused the name.
const char* RefusalReason(brevimo_files::Refusal refusal) {
  using brevimo_files::Refusal;
  switch (refusal) {
    case Refusal::kOthersLink:
      return "tautan simbolik milik pengguna lain di folder bersama (sticky, dapat ditulis "
             "semua orang) tidak diikuti";
    case Refusal::kOthersFile:
      return "file milik pengguna lain di folder bersama (sticky, dapat ditulis semua orang) "
             "tidak ditimpa";
    case Refusal::kNotRegularFile:
      return "bukan file biasa (folder, device, FIFO atau socket) tidak ditimpa";
    case Refusal::kNone:
      break;
  }
  return "ditolak";
}

// ReasonLine is the line after an error that gives the system's reason.
std::string ReasonLine(const brevimo_files::Problem& problem) {
  return "[ERROR] Sebab: " + problem.Reason() + "\n";
}

bool IsFileNameSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::optional<std::string> BackupFileNameFor(const std::string& company_id) {
  // Separators, dots and the like would let an identifier steer the backup
  // out of the working directory or onto some other file.
  if (company_id.empty()) return std::nullopt;
  for (const char c : company_id) {
    if (!IsFileNameSafe(c)) return std::nullopt;
  }
  return "backup_disaster_recovery_" + company_id + ".json";
}

bool ExecutiveDesktopApp::ExportLocalDisasterBackup(const std::string& path) {
  return ExportDisasterBackup(path) == BackupWriteOutcome::kWritten;
}

BackupWriteOutcome ExecutiveDesktopApp::ExportDisasterBackup(const std::string& path) {
  if (!HasValidSession("[ERROR] Sesi tidak valid untuk melakukan backup disaster recovery.\n")) {
    return BackupWriteOutcome::kNotWritten;
  }
  committed_backup_.reset();

  // The earlier backup stays in place until the new one is complete on disk,
  // and takes on the owner and mode of the one it replaces. A name that
  // another user planted in a shared folder is never written through.
  brevimo_files::GroupOptions options;
  options.follow_links = true;
  options.keep_attributes = true;
  std::optional<brevimo_files::FileGroup> file;
  brevimo_files::Problem problem;
  // Claim makes a new group and claims the name in it; false after an
  // error line.
  const auto claim = [&] {
    file.emplace(options);
    if (file->Add(path, problem)) return true;
    if (problem.refusal != brevimo_files::Refusal::kNone) {
      std::cerr << "[ERROR] Backup ditolak: " << RefusalReason(problem.refusal) << ": " << path
                << "\n";
    } else {
      std::cerr << "[ERROR] Gagal membuka file backup tujuan: " << path << "\n"
                << ReasonLine(problem);
    }
    return false;
  };
  if (!claim()) return BackupWriteOutcome::kNotWritten;

  const std::string exported_at = LocalTimeText();
  nlohmann::ordered_json backup;
  nlohmann::ordered_json& meta = backup[backup_keys::kMeta];
  meta[backup_keys::kBackupId] = NanosecondId("bak_cpp_local_");
  meta[backup_keys::kCompanyId] = session_.company_id;
  meta[backup_keys::kExportedAt] = exported_at;
  meta[backup_keys::kExportedBy] = session_.display_name + " (" + RoleToString(session_.role) + ")";
  meta[backup_keys::kFormatVersion] = kBackupFormatVersion;
  nlohmann::ordered_json& summary = backup[backup_keys::kSummary];
  summary[backup_keys::kAttendancesCount] = static_cast<std::uint64_t>(attendances_.size());
  summary[backup_keys::kSubmissionsCount] = static_cast<std::uint64_t>(submissions_.size());
  summary[backup_keys::kWhistleblowerReportsCount] =
      static_cast<std::uint64_t>(whistleblower_incidents_.size());

  // Bytes that are not UTF-8 become U+FFFD rather than aborting the dump: the
  // backup is still written, and stays valid JSON.
  const std::string text =
      backup.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

  // Another run of this program that puts its own backup at the name
  // between the claim and the commit makes the commit refuse (the name no
  // longer holds what was judged); the name is then claimed and judged
  // anew, a few times.
  brevimo_files::CommitOutcome outcome = brevimo_files::CommitOutcome::kFailed;
  for (int attempt = 1;; ++attempt) {
    if (!file->Write(path, text, problem)) {
      std::cerr << "[ERROR] Gagal menulis file backup: " << path << "\n" << ReasonLine(problem);
      return BackupWriteOutcome::kNotWritten;
    }
    outcome = file->Commit(problem);
    if (outcome != brevimo_files::CommitOutcome::kFailed || !problem.changed ||
        attempt == kCommitAttempts) {
      break;
    }
    if (!claim()) return BackupWriteOutcome::kNotWritten;
  }
  // The restore stage reads back this very file, through the same folder.
  if (std::optional<brevimo_files::CommittedFile> committed = file->TakeCommitted(path)) {
    committed_backup_ = std::make_shared<const brevimo_files::CommittedFile>(std::move(*committed));
  }
  switch (outcome) {
    case brevimo_files::CommitOutcome::kDone:
      break;
    case brevimo_files::CommitOutcome::kFailed:
      std::cerr << "[ERROR] Gagal menulis file backup: " << path << "\n" << ReasonLine(problem);
      return BackupWriteOutcome::kNotWritten;
    case brevimo_files::CommitOutcome::kNotDurable:
      std::cerr << "[ERROR] Backup baru sudah tersimpan, tetapi foldernya tidak dapat "
                   "disinkronkan ke disk: "
                << path << "\n"
                << ReasonLine(problem);
      return BackupWriteOutcome::kWrittenNotDurable;
  }

  std::cout << "[BACKUP SUCCESS] Dump database lokal berhasil disimpan di: " << path
            << "\n[INFO] File ini dapat digunakan kapan saja ketika server gagal total!\n";
  return BackupWriteOutcome::kWritten;
}

}  // namespace Veltaro
