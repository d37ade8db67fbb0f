// Reading a disaster-recovery backup back, and the recovery status panel.
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/clock.h"
#include "backup/backup_keys.h"
#include "console/dashboard_rules.h"
#include "files/file_group.h"
#include "files/native_file.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

// A backup is a few hundred bytes; anything far larger is not one, and is
// not worth holding in memory.
constexpr std::size_t kMaxBackupFileBytes = std::size_t{1} << 20;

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

bool ReadText(const nlohmann::json& object, const char* key, std::string* out) {
  const nlohmann::json* value = Member(object, key);
  if (value == nullptr || !value->is_string()) return false;
  *out = value->get<std::string>();
  return true;
}

// ReadCount accepts a non-negative integer only; a fraction, a string or a
// number too large for 64 bits (parsed as a fraction) is refused.
bool ReadCount(const nlohmann::json& object, const char* key, std::uint64_t* out) {
  const nlohmann::json* value = Member(object, key);
  if (value == nullptr) return false;
  if (value->is_number_unsigned()) {
    *out = value->get<std::uint64_t>();
    return true;
  }
  if (value->is_number_integer() && value->get<std::int64_t>() == 0) {  // "-0"
    *out = 0;
    return true;
  }
  return false;
}

// ParseBackup fills the identity and counts of |dump| from a backup's text;
// false, with |dump| partly filled, when the text is not a backup.
bool ParseBackup(const std::string& text, LocalBackupDump* dump) {
  const nlohmann::json backup = ParseRejectingDuplicateKeys(text);
  if (backup.is_discarded() || !backup.is_object()) return false;
  const nlohmann::json* meta = Member(backup, backup_keys::kMeta);
  const nlohmann::json* summary = Member(backup, backup_keys::kSummary);
  if (meta == nullptr || summary == nullptr) return false;
  std::string backup_id;
  return ReadText(*meta, backup_keys::kBackupId, &backup_id) &&
         ReadText(*meta, backup_keys::kCompanyId, &dump->company_id) &&
         ReadText(*meta, backup_keys::kExportedAt, &dump->backup_timestamp) &&
         ReadCount(*summary, backup_keys::kAttendancesCount, &dump->total_attendances) &&
         ReadCount(*summary, backup_keys::kSubmissionsCount, &dump->total_submissions) &&
         ReadCount(*summary, backup_keys::kWhistleblowerReportsCount,
                   &dump->total_whistleblower_reports);
}

// ReasonLine is the line after an error that gives the system's reason.
std::string ReasonLine(int error_number) {
  return "[ERROR] Sebab: " +
         std::generic_category().message(error_number != 0 ? error_number : EIO) + "\n";
}

}  // namespace

bool ExecutiveDesktopApp::LoadDisasterBackupFromFile(const std::string& path) {
  std::string text;
  errno = 0;
  const brevimo_files::ReadOutcome outcome =
      brevimo_files::ReadRegularFile(path, kMaxBackupFileBytes, &text);
  return LoadBackupText(path, outcome, errno, text);
}

bool ExecutiveDesktopApp::LoadCommittedDisasterBackup() {
  if (!committed_backup_) {
    std::cerr << "[ERROR] Tidak ada backup Disaster Recovery dari proses ini untuk dibaca "
                 "kembali.\n";
    return false;
  }
  const std::string& path = committed_backup_->path();
  std::string text;
  bool changed = false;
  errno = 0;
  const brevimo_files::ReadOutcome outcome =
      committed_backup_->Read(kMaxBackupFileBytes, &text, &changed);
  if (changed) {
    // Something else is at the name now: it is not this run's backup.
    std::cerr << "[ERROR] File backup Disaster Recovery sudah diganti sejak ditulis, tidak "
                 "dibaca: "
              << path << "\n";
    return false;
  }
  return LoadBackupText(path, outcome, errno, text);
}

bool ExecutiveDesktopApp::LoadBackupText(const std::string& path,
                                         brevimo_files::ReadOutcome outcome, int error_number,
                                         const std::string& text) {
  if (outcome == brevimo_files::ReadOutcome::kCannotOpen ||
      outcome == brevimo_files::ReadOutcome::kReadError) {
    std::cerr << "[ERROR] Gagal membuka file backup Disaster Recovery: " << path << "\n"
              << ReasonLine(error_number);
    return false;
  }

  // Built aside, so that a refused file leaves the loaded dump as it was. A
  // FIFO or a device at the path is refused at once, never waited on.
  LocalBackupDump loaded;
  if (outcome != brevimo_files::ReadOutcome::kRead || !ParseBackup(text, &loaded)) {
    std::cerr << "[ERROR] File backup Disaster Recovery tidak valid: " << path << "\n";
    return false;
  }
  loaded.backup_id = NanosecondId("bak_imported_");
  if (loaded.company_id.empty()) loaded.company_id = "IMPORTED_PT";
  loaded.restore_mode = "DISASTER_RECOVERY_RESTORE";
  loaded.is_loaded = true;
  backup_dump_ = std::move(loaded);

  std::cout << "[RESTORE SUCCESS] Backup Disaster Recovery lokal berhasil dibaca dari: " << path
            << "\n[INFO] Data teks & angka presensi, pengajuan, dan insiden siap digunakan dalam "
               "mode Offline Server Down!\n";
  return true;
}

void ExecutiveDesktopApp::RenderDisasterRecoveryStatus() const {
  std::cout << "\n"
            << kThinRule << " [DISASTER RECOVERY MODE - RECOVERY GAGAL TOTAL SERVER]\n"
            << " Backup Dump Loaded : "
            << (backup_dump_.is_loaded ? "YA (TERLOAD KAPAN SAJA)" : "BELUM DILOAD") << "\n";
  if (backup_dump_.is_loaded) {
    std::cout << " Total Record User   : " << backup_dump_.total_users << "\n"
              << " Total Record Absen  : " << backup_dump_.total_attendances << "\n"
              << " Total Record Submis : " << backup_dump_.total_submissions << "\n"
              << " Total Record Whistle: " << backup_dump_.total_whistleblower_reports << "\n";
  }
  std::cout << kThinRule << "\n";
}

}  // namespace Veltaro
