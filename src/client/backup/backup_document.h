// The text of a disaster-recovery backup file, both ways: the JSON document
// an export writes, and what a restore reads out of one.
#ifndef VELTARO_CLIENT_BACKUP_BACKUP_DOCUMENT_H_
#define VELTARO_CLIENT_BACKUP_BACKUP_DOCUMENT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "veltaro/backup.h"

namespace Veltaro {

// BackupSummary is what an export records: who exported it for which
// company, and the sizes of the synchronised lists.
struct BackupSummary {
  std::string company_id;
  std::string exported_by;  // "<display name> (<role>)"
  std::uint64_t attendances = 0;
  std::uint64_t submissions = 0;
  std::uint64_t whistleblower_reports = 0;
};

// BackupDocumentText returns the backup file's text for |summary|, stamped
// with the local time and then a fresh "bak_cpp_local_" id, in that order.
// Bytes that are not UTF-8 become U+FFFD, so the text is always valid JSON.
std::string BackupDocumentText(const BackupSummary& summary);

// ParseBackupDocument reads the company, the export time and the three
// counts out of a backup's text into a dump that is not yet stamped as
// loaded. Nothing when the text is not a backup: not JSON, a key named
// twice in any object, a member missing or of the wrong type, or a count
// that is not a whole number from 0 to 2^64 - 1.
std::optional<LocalBackupDump> ParseBackupDocument(const std::string& text);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_BACKUP_BACKUP_DOCUMENT_H_
