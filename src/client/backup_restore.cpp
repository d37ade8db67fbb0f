// Reading a disaster-recovery backup back, and the recovery status panel.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/clock.h"
#include "client/executive_desktop_app.h"

namespace Veltaro {
namespace {

// A backup is a few hundred bytes; anything far larger is not one, and is
// not worth holding in memory.
constexpr std::size_t kMaxBackupFileBytes = std::size_t{1} << 20;

enum class ReadOutcome { kRead, kCannotRead, kTooLarge };

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// ReadBackupFile reads the whole of |path| into |contents|, stopping as soon
// as it holds more than kMaxBackupFileBytes.
ReadOutcome ReadBackupFile(const std::string& path, std::string* contents) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) return ReadOutcome::kCannotRead;
  std::string data;
  char buffer[4096];
  while (data.size() <= kMaxBackupFileBytes) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
    data.append(buffer, count);
    if (count < sizeof buffer) break;
  }
  // A directory opens on some systems and fails only at the read.
  if (std::ferror(file.get()) != 0) return ReadOutcome::kCannotRead;
  if (data.size() > kMaxBackupFileBytes) return ReadOutcome::kTooLarge;
  *contents = std::move(data);
  return ReadOutcome::kRead;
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
  const nlohmann::json backup = nlohmann::json::parse(text, nullptr, false);
  if (backup.is_discarded() || !backup.is_object()) return false;
  const nlohmann::json* meta = Member(backup, "meta");
  const nlohmann::json* summary = Member(backup, "summary");
  if (meta == nullptr || summary == nullptr) return false;
  std::string backup_id;
  return ReadText(*meta, "backup_id", &backup_id) &&
         ReadText(*meta, "company_id", &dump->company_id) &&
         ReadText(*meta, "exported_at", &dump->backup_timestamp) &&
         ReadCount(*summary, "attendances_count", &dump->total_attendances) &&
         ReadCount(*summary, "submissions_count", &dump->total_submissions) &&
         ReadCount(*summary, "lapor_pak_count", &dump->total_whistleblower_reports);
}

}  // namespace

bool ExecutiveDesktopApp::LoadDisasterBackupFromFile(const std::string& path) {
  std::string text;
  const ReadOutcome outcome = ReadBackupFile(path, &text);
  if (outcome == ReadOutcome::kCannotRead) {
    std::cerr << "[ERROR] Gagal membuka file backup Disaster Recovery: " << path << "\n";
    return false;
  }

  // Built aside, so that a refused file leaves the loaded dump as it was.
  LocalBackupDump loaded;
  if (outcome == ReadOutcome::kTooLarge || !ParseBackup(text, &loaded)) {
    std::cerr << "[ERROR] File backup Disaster Recovery tidak valid: " << path << "\n";
    return false;
  }
  loaded.backup_id = NanosecondId("bak_imported_");
  if (loaded.company_id.empty()) loaded.company_id = "IMPORTED_PT";
  loaded.restore_mode = "DISASTER_RECOVERY_RESTORE";
  loaded.is_loaded = true;
  backup_dump = std::move(loaded);

  std::cout << "[RESTORE SUCCESS] Backup Disaster Recovery lokal berhasil dibaca dari: " << path
            << "\n[INFO] Data teks & angka presensi, pengajuan, dan insiden siap digunakan dalam "
               "mode Offline Server Down!\n";
  return true;
}

void ExecutiveDesktopApp::RenderDisasterRecoveryStatus() const {
  std::cout << "\n-------------------------------------------------------------------------\n"
            << " [DISASTER RECOVERY MODE - RECOVERY GAGAL TOTAL SERVER]\n"
            << " Backup Dump Loaded : "
            << (backup_dump.is_loaded ? "YA (TERLOAD KAPAN SAJA)" : "BELUM DILOAD") << "\n";
  if (backup_dump.is_loaded) {
    std::cout << " Total Record User   : " << backup_dump.total_users << "\n"
              << " Total Record Absen  : " << backup_dump.total_attendances << "\n"
              << " Total Record Submis : " << backup_dump.total_submissions << "\n"
              << " Total Record Whistle: " << backup_dump.total_whistleblower_reports << "\n";
  }
  std::cout << "-------------------------------------------------------------------------\n\n";
}

}  // namespace Veltaro
