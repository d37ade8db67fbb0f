// Writing a backup file through the file layer and reading it back, and the
// backup file's name.
#include "client/backup/backup_store.h"

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "client/backup/backup_document.h"
#include "client/common/clock.h"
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

// How often a write that another run's backup overtook is tried again.
constexpr int kWriteAttempts = 8;

StoreWrite Failed(StoreFailure failure, const brevimo_files::Problem& problem) {
  return StoreWrite{failure, brevimo_files::Refusal::kNone, problem.Reason()};
}

// ClaimFailure tells why the file layer could not claim a name.
StoreWrite ClaimFailure(const brevimo_files::Problem& problem) {
  if (problem.refusal != brevimo_files::Refusal::kNone) {
    return StoreWrite{StoreFailure::kRefused, problem.refusal, {}};
  }
  return Failed(StoreFailure::kCannotOpen, problem);
}

StoreWrite CommitResult(brevimo_files::CommitOutcome outcome,
                        const brevimo_files::Problem& problem) {
  switch (outcome) {
    case brevimo_files::CommitOutcome::kDone:
      return StoreWrite{};
    case brevimo_files::CommitOutcome::kNotDurable:
      return Failed(StoreFailure::kNotDurable, problem);
    case brevimo_files::CommitOutcome::kFailed:
      break;
  }
  return Failed(StoreFailure::kCannotWrite, problem);
}

// ParseRead turns what was read (|outcome|, |text|) into a loaded dump.
StoreRead ParseRead(brevimo_files::ReadOutcome outcome, int error_number, const std::string& text) {
  switch (outcome) {
    case brevimo_files::ReadOutcome::kRead:
      break;
    case brevimo_files::ReadOutcome::kCannotOpen:
    case brevimo_files::ReadOutcome::kReadError:
      return StoreRead{StoreFailure::kCannotOpen,
                       {},
                       std::generic_category().message(error_number != 0 ? error_number : EIO)};
    case brevimo_files::ReadOutcome::kNotRegular:
    case brevimo_files::ReadOutcome::kTooLarge:
      return StoreRead{StoreFailure::kNotABackup, {}, {}};
  }
  std::optional<LocalBackupDump> dump = ParseBackupDocument(text);
  if (!dump) return StoreRead{StoreFailure::kNotABackup, {}, {}};

  // What the file does not say, the load stamps.
  dump->backup_id = NanosecondId("bak_imported_");
  if (dump->company_id.empty()) dump->company_id = "IMPORTED_PT";
  dump->restore_mode = "DISASTER_RECOVERY_RESTORE";
  dump->is_loaded = true;
  return StoreRead{StoreFailure::kNone, std::move(*dump), {}};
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
  written_.reset();
  // A name that another user planted in a shared folder is never written
  // through.
  brevimo_files::GroupOptions options;
  options.follow_links = true;
  options.keep_attributes = true;
  std::optional<brevimo_files::FileGroup> file;
  brevimo_files::Problem problem;
  file.emplace(options);
  if (!file->Add(path, problem)) return ClaimFailure(problem);
  const std::string text = contents();
  brevimo_files::CommitOutcome outcome = brevimo_files::CommitOutcome::kFailed;
  for (int attempt = 1;; ++attempt) {
    if (!file->Write(path, text, problem)) return Failed(StoreFailure::kCannotWrite, problem);
    outcome = file->Commit(problem);
    if (outcome != brevimo_files::CommitOutcome::kFailed || !problem.changed ||
        attempt == kWriteAttempts) {
      break;
    }
    file.emplace(options);
    if (!file->Add(path, problem)) return ClaimFailure(problem);
  }
  written_ = file->TakeCommitted(path);
  return CommitResult(outcome, problem);
}

StoreRead BackupStore::ReadBack(const std::string& path) {
  std::string text;
  errno = 0;
  const brevimo_files::ReadOutcome outcome =
      brevimo_files::ReadRegularFile(path, kMaxBackupFileBytes, &text);
  return ParseRead(outcome, errno, text);
}

StoreRead BackupStore::ReadBackWritten() {
  if (!written_) return StoreRead{StoreFailure::kNothingWritten, {}, {}};
  std::string text;
  bool replaced = false;
  errno = 0;
  const brevimo_files::ReadOutcome outcome = written_->Read(kMaxBackupFileBytes, &text, &replaced);
  if (replaced) return StoreRead{StoreFailure::kReplaced, {}, {}};
  return ParseRead(outcome, errno, text);
}

std::string BackupStore::WrittenPath() const { return written_ ? written_->path() : std::string(); }

}  // namespace Veltaro
