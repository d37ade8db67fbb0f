// Writing a backup file through the file layer and reading it back, and the
// backup file's name.
#include "backup/backup_store.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "backup/backup_document.h"
#include "common/clock.h"
#include "files/file_group.h"
#include "files/native_file.h"

namespace Veltaro {
namespace {

// A backup is a few hundred bytes; anything far larger is not one, and is
// not worth holding in memory.
constexpr std::size_t kMaxBackupFileBytes = std::size_t{1} << 20;

bool IsFileNameSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

StoreWrite Failed(StoreFailure failure) {
  return StoreWrite{failure, brevimo_files::Refusal::kNone};
}

// ClaimFailure tells why the file layer could not claim a name.
StoreWrite ClaimFailure(const brevimo_files::Problem& problem) {
  if (problem.refusal != brevimo_files::Refusal::kNone) {
    return StoreWrite{StoreFailure::kRefused, problem.refusal};
  }
  return Failed(StoreFailure::kCannotOpen);
}

StoreWrite CommitResult(brevimo_files::CommitOutcome outcome) {
  switch (outcome) {
    case brevimo_files::CommitOutcome::kDone:
      return StoreWrite{};
    case brevimo_files::CommitOutcome::kNotDurable:
      return Failed(StoreFailure::kNotDurable);
    case brevimo_files::CommitOutcome::kFailed:
      break;
  }
  return Failed(StoreFailure::kCannotWrite);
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

StoreWrite BackupStore::Write(const std::string& path,
                              const std::function<std::string()>& contents) {
  // A name that another user planted in a shared folder is never written
  // through.
  brevimo_files::GroupOptions options;
  options.follow_links = true;
  options.keep_attributes = true;
  brevimo_files::FileGroup file(options);
  brevimo_files::Problem problem;
  if (!file.Add(path, problem)) return ClaimFailure(problem);
  if (!file.Write(path, contents(), problem)) return Failed(StoreFailure::kCannotWrite);
  return CommitResult(file.Commit(problem));
}

StoreRead BackupStore::ReadBack(const std::string& path) {
  std::string text;
  switch (brevimo_files::ReadRegularFile(path, kMaxBackupFileBytes, &text)) {
    case brevimo_files::ReadOutcome::kRead:
      break;
    case brevimo_files::ReadOutcome::kCannotOpen:
    case brevimo_files::ReadOutcome::kReadError:
      return StoreRead{StoreFailure::kCannotOpen, {}};
    case brevimo_files::ReadOutcome::kNotRegular:
    case brevimo_files::ReadOutcome::kTooLarge:
      return StoreRead{StoreFailure::kNotABackup, {}};
  }
  std::optional<LocalBackupDump> dump = ParseBackupDocument(text);
  if (!dump) return StoreRead{StoreFailure::kNotABackup, {}};

  // What the file does not say, the load stamps.
  dump->backup_id = NanosecondId("bak_imported_");
  if (dump->company_id.empty()) dump->company_id = "IMPORTED_PT";
  dump->restore_mode = "DISASTER_RECOVERY_RESTORE";
  dump->is_loaded = true;
  return StoreRead{StoreFailure::kNone, std::move(*dump)};
}

}  // namespace Veltaro
