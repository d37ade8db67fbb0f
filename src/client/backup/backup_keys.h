// The keys of a disaster-recovery backup file, which the export writes and
// the restore reads:
//
//   { "meta":    { "backup_id", "company_id", "exported_at", "exported_by",
//                  "disaster_recovery_version" },
//     "summary": { "attendances_count", "submissions_count",
//                  "lapor_pak_count" } }
#ifndef VELTARO_CLIENT_BACKUP_BACKUP_KEYS_H_
#define VELTARO_CLIENT_BACKUP_BACKUP_KEYS_H_

namespace Veltaro {
namespace backup_keys {

// The two objects of the file.
inline constexpr char kMeta[] = "meta";
inline constexpr char kSummary[] = "summary";

// Members of "meta": who exported what, when, in which format.
inline constexpr char kBackupId[] = "backup_id";
inline constexpr char kCompanyId[] = "company_id";
inline constexpr char kExportedAt[] = "exported_at";
inline constexpr char kExportedBy[] = "exported_by";
inline constexpr char kFormatVersion[] = "disaster_recovery_version";

// Members of "summary": the sizes of the synchronised lists.
inline constexpr char kAttendancesCount[] = "attendances_count";
inline constexpr char kSubmissionsCount[] = "submissions_count";
inline constexpr char kWhistleblowerReportsCount[] = "lapor_pak_count";

}  // namespace backup_keys
}  // namespace Veltaro

#endif  // VELTARO_CLIENT_BACKUP_BACKUP_KEYS_H_
