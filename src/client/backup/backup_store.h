// Where disaster-recovery backups are kept: the one place that writes a
// backup file, through the file layer, and reads one back.
#ifndef VELTARO_CLIENT_BACKUP_BACKUP_STORE_H_
#define VELTARO_CLIENT_BACKUP_BACKUP_STORE_H_

#include <functional>
#include <optional>
#include <string>

#include "files/file_group.h"
#include "files/replace_rules.h"
#include "veltaro/backup.h"

namespace Veltaro {

// StoreFailure is why the backup store could not do what it was asked.
enum class StoreFailure {
  kNone,
  kRefused,         // the rules of replacement refused the name (see the refusal)
  kCannotOpen,      // the name could not be claimed, or the file not read
  kCannotWrite,     // the new backup was not put in place; the earlier one stays
  kNotDurable,      // the new backup is in place, but its folder could not be
                    // synced to the disk
  kNotABackup,      // what was read is no backup: not a regular file, larger
                    // than any backup, or not the format
  kNothingWritten,  // no backup written by this store to read back
  kReplaced,        // another file took the name of the backup written
};

// StoreWrite is how writing a backup ended.
struct StoreWrite {
  StoreFailure failure = StoreFailure::kNone;
  brevimo_files::Refusal refusal = brevimo_files::Refusal::kNone;  // with kRefused
  std::string reason;  // otherwise, the system's reason, in a few words
};

// StoreRead is a backup read back: the dump it holds, stamped as loaded now,
// when |failure| is kNone.
struct StoreRead {
  StoreFailure failure = StoreFailure::kNone;
  LocalBackupDump dump;
  std::string reason;  // with kCannotOpen, the system's reason
};

// BackupStore writes backup files and reads them back. It prints nothing:
// its results say what happened, and the client reports.
class BackupStore {
 public:
  // Write puts a new backup at |path|. It claims the name under the rules
  // of replacement (a symbolic link is followed where they allow it, and the
  // new file takes the owner and mode of the one it replaces), then asks
  // |contents| for the text, so that the time the text states follows the
  // claim, writes it beside the name and moves it over in one step. The
  // earlier backup stays in place until the new one is whole on the disk.
  // Another run that puts its own backup at the name between the claim and
  // the move makes the move refuse (the name no longer holds what was
  // judged); the name is then claimed and judged anew, a few times.
  StoreWrite Write(const std::string& path, const std::function<std::string()>& contents);

  // ReadBack reads the backup at |path|, a regular file of at most 1 MiB
  // (a FIFO or a device is refused at once, never waited on), and parses it.
  StoreRead ReadBack(const std::string& path);

  // ReadBackWritten reads back the backup the last Write put in place: that
  // very file, through the folder it was written in, while its name still
  // holds it (kReplaced otherwise); kNothingWritten when the last Write
  // failed or there was none. A file that Write refused is never read.
  StoreRead ReadBackWritten();

  // WrittenPath is the name the last Write put a backup at; empty if none.
  std::string WrittenPath() const;

 private:
  std::optional<brevimo_files::CommittedFile> written_;
};

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_BACKUP_BACKUP_STORE_H_
