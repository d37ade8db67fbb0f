// Disaster-recovery backup export: the session's identity and the sizes of
// the synchronised lists, as a small JSON document.
#include <cstdint>
#include <ctime>
#include <iostream>

#include <nlohmann/json.hpp>

#include "client/atomic_file.h"
#include "client/clock.h"
#include "client/executive_desktop_app.h"

namespace Veltaro {
namespace {

constexpr char kBackupFormatVersion[] = "2.5.0-BREVIMO-NATIVE-CPP";

// LocalTimeText returns the current local time in the 24-character ctime
// form ("Wed Aug 26 16:00:00 2026"), without ctime's line feed; empty when
// the time cannot be represented.
std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  const char* text = std::ctime(&now);  // one thread: the shared buffer is safe
  std::string result = text != nullptr ? text : "";
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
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
  if (!HasValidSession("[ERROR] Sesi tidak valid untuk melakukan backup disaster recovery.\n")) {
    return false;
  }

  // The earlier backup stays in place until the new one is complete on disk.
  AtomicFileWriter file;
  if (!file.Open(path)) {
    std::cerr << "[ERROR] Gagal membuka file backup tujuan: " << path << "\n";
    return false;
  }

  const std::string exported_at = LocalTimeText();
  nlohmann::ordered_json backup;
  nlohmann::ordered_json& meta = backup["meta"];
  meta["backup_id"] = NanosecondId("bak_cpp_local_");
  meta["company_id"] = session.company_id;
  meta["exported_at"] = exported_at;
  meta["exported_by"] = session.display_name + " (" + RoleToString(session.role) + ")";
  meta["disaster_recovery_version"] = kBackupFormatVersion;
  nlohmann::ordered_json& summary = backup["summary"];
  summary["attendances_count"] = static_cast<std::uint64_t>(attendances.size());
  summary["submissions_count"] = static_cast<std::uint64_t>(submissions.size());
  summary["lapor_pak_count"] = static_cast<std::uint64_t>(whistleblower_incidents.size());

  // Bytes that are not UTF-8 become U+FFFD rather than aborting the dump: the
  // backup is still written, and stays valid JSON.
  const std::string text =
      backup.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

  if (!file.Write(text) || !file.Commit()) {
    std::cerr << "[ERROR] Gagal menulis file backup: " << path << "\n";
    return false;
  }

  std::cout << "[BACKUP SUCCESS] Dump database lokal berhasil disimpan di: " << path
            << "\n[INFO] File ini dapat digunakan kapan saja ketika server gagal total!\n";
  return true;
}

}  // namespace Veltaro
