// The backup file's JSON document: written from the session and the list
// sizes, read back into a dump.
#include "client/backup/backup_document.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/backup/backup_keys.h"
#include "client/common/clock.h"

namespace Veltaro {
namespace {

constexpr char kBackupFormatVersion[] = "2.5.0-BREVIMO-NATIVE-CPP";

// ParseRejectingDuplicateKeys parses |text| as JSON; a discarded value when
// it is not JSON or when any object, at any depth, names a key twice. JSON
// leaves duplicates to the reader, and silently keeping one of two "meta"
// objects would restore data the file does not plainly say.
nlohmann::json ParseRejectingDuplicateKeys(const std::string& text) {
  std::vector<std::set<std::string>> keys_of_open_objects;
  bool duplicate = false;
  const auto check = [&](int /*depth*/, nlohmann::json::parse_event_t event,
                         nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      keys_of_open_objects.emplace_back();
    } else if (event == Event::object_end && !keys_of_open_objects.empty()) {
      keys_of_open_objects.pop_back();
    } else if (event == Event::key && !keys_of_open_objects.empty()) {
      duplicate |= !keys_of_open_objects.back().insert(parsed.get<std::string>()).second;
    }
    return true;
  };
  nlohmann::json parsed = nlohmann::json::parse(text, check, false);
  if (duplicate) return nlohmann::json(nlohmann::json::value_t::discarded);
  return parsed;
}

const nlohmann::json* Member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> Text(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = Member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Count accepts a non-negative integer only; a fraction, a string or a
// number too large for 64 bits (parsed as a fraction) is refused.
std::optional<std::uint64_t> Count(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = Member(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() == 0) return 0;  // "-0"
  return std::nullopt;
}

}  // namespace

std::string BackupDocumentText(const BackupSummary& summary) {
  const std::string exported_at = LocalTimeText();
  nlohmann::ordered_json backup;
  nlohmann::ordered_json& meta = backup[backup_keys::kMeta];
  meta[backup_keys::kBackupId] = NanosecondId("bak_cpp_local_");
  meta[backup_keys::kCompanyId] = summary.company_id;
  meta[backup_keys::kExportedAt] = exported_at;
  meta[backup_keys::kExportedBy] = summary.exported_by;
  meta[backup_keys::kFormatVersion] = kBackupFormatVersion;
  nlohmann::ordered_json& counts = backup[backup_keys::kSummary];
  counts[backup_keys::kAttendancesCount] = summary.attendances;
  counts[backup_keys::kSubmissionsCount] = summary.submissions;
  counts[backup_keys::kWhistleblowerReportsCount] = summary.whistleblower_reports;
  // Replacing bad UTF-8 rather than aborting the dump keeps the backup
  // written, and valid JSON.
  return backup.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<LocalBackupDump> ParseBackupDocument(const std::string& text) {
  const nlohmann::json backup = ParseRejectingDuplicateKeys(text);
  if (backup.is_discarded() || !backup.is_object()) return std::nullopt;
  const nlohmann::json* meta = Member(backup, backup_keys::kMeta);
  const nlohmann::json* summary = Member(backup, backup_keys::kSummary);
  if (meta == nullptr || summary == nullptr) return std::nullopt;

  // The backup id is required but not kept: a load stamps its own.
  const std::optional<std::string> backup_id = Text(*meta, backup_keys::kBackupId);
  const std::optional<std::string> company_id = Text(*meta, backup_keys::kCompanyId);
  const std::optional<std::string> exported_at = Text(*meta, backup_keys::kExportedAt);
  const std::optional<std::uint64_t> attendances = Count(*summary, backup_keys::kAttendancesCount);
  const std::optional<std::uint64_t> submissions = Count(*summary, backup_keys::kSubmissionsCount);
  const std::optional<std::uint64_t> reports =
      Count(*summary, backup_keys::kWhistleblowerReportsCount);
  if (!backup_id || !company_id || !exported_at || !attendances || !submissions || !reports) {
    return std::nullopt;
  }

  LocalBackupDump dump;
  dump.company_id = *company_id;
  dump.backup_timestamp = *exported_at;
  dump.total_attendances = *attendances;
  dump.total_submissions = *submissions;
  dump.total_whistleblower_reports = *reports;
  return dump;
}

}  // namespace Veltaro
