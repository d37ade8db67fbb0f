// File identities, per platform.
#include "tool/system/file_identity.h"

#include <cstdint>
#include <optional>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "files/windows_text.h"
#else
#include <sys/stat.h>
#endif

namespace brevimo_tool {

#if defined(_WIN32)

namespace {

// IdentityOfHandle reads the volume serial number and the file index.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  // A failed query returns nothing rather than an identity with zeroed or partial fields.
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
    return std::nullopt;
  }
  // The volume serial comes first; the file index joins its two 32-bit halves with the high half
  // shifted up, so high 0x1 and low 0x2 give 0x100000002.
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOfName(const std::string& utf8_name) {
  // No access asked: only the file's information, whoever holds it open.
  const HANDLE handle = CreateFileW(brevimo_files::WidenUtf8(utf8_name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  // The handle is closed whether or not the query succeeded; the identity holds copied numbers, so
  // it stays usable after.
  CloseHandle(handle);
  return identity;
}

#else  // POSIX

std::optional<FileIdentity> IdentityOfName(const std::string& utf8_name) {
  struct stat status {};
  // stat follows symbolic links, so a link and its target give one identity; any failure gives
  // nothing.
  if (stat(utf8_name.c_str(), &status) != 0) return std::nullopt;
  // Both numbers are widened to 64 bits, filling the same two fields as on Windows.
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

#endif

}  // namespace brevimo_tool
