// The disaster-recovery backup: how an export ended, what a restore read,
// and the file the backup goes to.
#ifndef VELTARO_BACKUP_H_
#define VELTARO_BACKUP_H_

#include <cstdint>
#include <optional>
#include <string>

namespace Veltaro {

// BackupWriteOutcome is how a backup export ended.
enum class BackupWriteOutcome {
  kWritten,            // the new backup is in place, and durably so
  kNotWritten,         // the earlier file, if any, is as it was
  kWrittenNotDurable,  // the new backup is in place, but its folder could
                       // not be synced: it may not survive a power cut
};

// LocalBackupDump is the disaster-recovery dump last read from a backup file.
struct LocalBackupDump {
  std::string backup_id;
  std::string company_id;
  std::string backup_timestamp;
  std::string restore_mode;
  std::uint64_t total_users = 0;
  std::uint64_t total_attendances = 0;
  std::uint64_t total_submissions = 0;
  std::uint64_t total_whistleblower_reports = 0;
  bool is_loaded = false;
};

// BackupFileNameFor returns the disaster-recovery backup file name of
// |company_id|, "backup_disaster_recovery_<company_id>.json", which stays in
// the working directory. An empty identifier, or one with any character but
// ASCII letters, digits, '_' and '-', gives nullopt.
std::optional<std::string> BackupFileNameFor(const std::string& company_id);

}  // namespace Veltaro

#endif  // VELTARO_BACKUP_H_
