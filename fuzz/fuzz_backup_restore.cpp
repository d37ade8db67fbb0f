// LoadDisasterBackupFromFile on arbitrary file bytes: a restore either
// records exactly what a valid file says or refuses and changes nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "veltaro/executive_desktop_app.h"

using Veltaro::ExecutiveDesktopApp;
using Veltaro::LocalBackupDump;

namespace {

// Swallows the client's report lines.
class NullBuffer : public std::streambuf {
 protected:
  // Returning |c| rather than EOF means the stream never sees a failed write, so the client's
  // report lines are dropped without setting an error state on std::cout or std::cerr.
  int overflow(int c) override { return c; }
};

// Field-by-field equality of two dumps, used only on the refusal path to show that a rejected file
// changed nothing.
bool SameDump(const LocalBackupDump& a, const LocalBackupDump& b) {
  return a.backup_id == b.backup_id && a.company_id == b.company_id &&
         a.backup_timestamp == b.backup_timestamp && a.restore_mode == b.restore_mode &&
         a.total_users == b.total_users && a.total_attendances == b.total_attendances &&
         a.total_submissions == b.total_submissions &&
         a.total_whistleblower_reports == b.total_whistleblower_reports &&
         a.is_loaded == b.is_loaded;
}

// Built once per process; the process id in the name keeps fuzzing processes running side by side
// from writing over each other's scratch file.
const std::string& ScratchPath() {
  static const std::string path = "/tmp/fuzz_backup_restore_" + std::to_string(getpid()) + ".json";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullBuffer null_buffer;
  std::cout.rdbuf(&null_buffer);
  std::cerr.rdbuf(&null_buffer);

  std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  // std::fwrite returns 0 when asked for 0 bytes, so an empty input skips the write instead of
  // failing the check.
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  // A fresh app for each input, so no dump loaded by an earlier input can hide what this input
  // did.
  ExecutiveDesktopApp app("http://localhost:3000",
                          Veltaro::SimulatedPlatformServer(std::vector<Veltaro::ServerAccount>{}));
  // A copy taken ahead of the load, so it keeps the prior state whatever the load changes.
  const LocalBackupDump before = app.LoadedBackupDump();
  const bool loaded = app.LoadDisasterBackupFromFile(ScratchPath());
  const LocalBackupDump& after = app.LoadedBackupDump();
  if (!loaded) {
    FUZZ_CHECK(SameDump(before, after));
    return 0;
  }

  // What was recorded must be what the file says.
  const nlohmann::json document = nlohmann::json::parse(
      reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, nullptr,
      /*allow_exceptions=*/false);
  // A file the app accepted must parse as a JSON object; otherwise the app accepted something
  // invalid.
  FUZZ_CHECK(!document.is_discarded() && document.is_object());
  // at() throws where a key is missing, and an exception leaving the fuzz target is reported as a
  // crash, so an accepted file must carry both objects.
  const nlohmann::json& meta = document.at("meta");
  const nlohmann::json& summary = document.at("summary");
  FUZZ_CHECK(after.is_loaded);
  // An empty company id is recorded as "IMPORTED_PT", as a load before any
  // login does.
  const std::string company = meta.at("company_id").get<std::string>();
  FUZZ_CHECK(after.company_id == (company.empty() ? "IMPORTED_PT" : company));
  FUZZ_CHECK(after.backup_timestamp == meta.at("exported_at").get<std::string>());
  FUZZ_CHECK(after.total_attendances == summary.at("attendances_count").get<std::uint64_t>());
  FUZZ_CHECK(after.total_submissions == summary.at("submissions_count").get<std::uint64_t>());
  FUZZ_CHECK(after.total_whistleblower_reports ==
             summary.at("lapor_pak_count").get<std::uint64_t>());
  FUZZ_CHECK(after.total_users == 0);
  // rfind from position 0 returning 0 is a prefix test: the id must begin with "bak_imported_".
  FUZZ_CHECK(after.backup_id.rfind("bak_imported_", 0) == 0);
  return 0;
}
