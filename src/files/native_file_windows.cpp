// The Windows file calls behind native_file.h. Paths are UTF-8 text,
// widened for the wide-character API. Files are Windows handles, never C
// runtime descriptors, so none can become a standard stream.
#if defined(_WIN32)

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "files/file_step.h"
#include "files/native_file.h"
#include "files/windows_text.h"

namespace brevimo_files {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// Another process (a reader, an indexer, an antivirus scanner) may hold the
// old file open for a moment without FILE_SHARE_DELETE. The move is retried
// for up to about a second in all, then given up.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMilliseconds = 50;

bool IsTransientSharingError(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// SetErrno gives errno the nearest value to the system's last error.
void SetErrno() {
  switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    default:
      errno = EACCES;
  }
}

// LastError is the system's last error as the nearest errno value.
std::error_code LastError() {
  switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return SystemError(EEXIST);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return SystemError(ENOENT);
    case ERROR_TOO_MANY_OPEN_FILES:
      return SystemError(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return SystemError(ENOMEM);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return SystemError(ENOSPC);
    default:
      return SystemError(EACCES);
  }
}

}  // namespace

bool WritableFile::CreateNow(const Folder* folder, const std::string& name) {
  const std::string path = folder != nullptr ? folder->Child(name) : name;
  // CREATE_NEW fails when the name exists, so no file is ever truncated.
  const HANDLE file = CreateFileW(WidenUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetErrno();
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

// Windows files carry ACLs rather than an owner's permission bits; a new
// file takes the ACL its directory passes on, and keeps it.
bool WritableFile::TakeAttributes(const EntryStatus& /*judged*/) { return is_open(); }

bool WritableFile::SetNewFileMode() { return is_open(); }

std::optional<EntryStatus> WritableFile::Identity() const { return std::nullopt; }

bool WritableFile::SyncAttributes() { return is_open(); }

bool WritableFile::WriteNow(std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), data.data(), chunk, &written, nullptr) || written == 0) {
      SetErrno();
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

bool WritableFile::SyncNow() {
  if (FlushFileBuffers(AsHandle(handle_)) != 0) return true;
  SetErrno();
  return false;
}

bool WritableFile::ReleaseHandle(std::intptr_t handle) {
  return CloseHandle(AsHandle(handle)) != 0;
}

std::optional<EntryStatus> StatusOfEntry(const std::string& path) {
  EntryStatus entry;
  const DWORD attributes = GetFileAttributesW(WidenUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return entry;
    errno = EACCES;
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    entry.kind = EntryKind::kSymbolicLink;
  } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    entry.kind = EntryKind::kOther;
  } else {
    entry.kind = EntryKind::kRegularFile;
  }
  return entry;
}

// Windows has no sticky folders; who may replace what is its ACLs' affair.
std::optional<FolderStatus> StatusOfFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidenUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrno();
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  return FolderStatus{};
}

long long RunningUser() { return -1; }

namespace {

bool Move(const std::string& from, const std::string& to, DWORD flags) {
  const std::wstring wide_from = WidenUtf8(from);
  const std::wstring wide_to = WidenUtf8(to);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == kReplaceAttempts || !IsTransientSharingError(error)) {
      SetErrno();
      return false;
    }
    Sleep(kReplacePauseMilliseconds);
  }
}

}  // namespace

ReadOutcome ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string* contents) {
  // Every sharing mode: a reader never stands in the way of a writer that
  // replaces the file. FILE_FLAG_BACKUP_SEMANTICS would open directories; it
  // is left out, so a directory fails here like a missing file.
  const HANDLE file = CreateFileW(WidenUtf8(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetErrno();
    const DWORD attributes = GetFileAttributesW(WidenUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
    }
    return ReadOutcome::kCannotOpen;
  }
  ReadOutcome outcome = ReadOutcome::kRead;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    outcome = ReadOutcome::kNotRegular;
  } else {
    std::string data;
    char buffer[4096];
    for (;;) {
      DWORD count = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
        outcome = ReadOutcome::kReadError;
        break;
      }
      if (count == 0) break;
      data.append(buffer, count);
      if (data.size() > max_bytes) {
        outcome = ReadOutcome::kTooLarge;
        break;
      }
    }
    if (outcome == ReadOutcome::kRead) *contents = std::move(data);
  }
  CloseHandle(file);
  return outcome;
}

// ---------------------------------------------------------------------------
// Files read to their end. Standard input is read through the C runtime's
// descriptor 0, in the mode the program gave it.

ReadableFile::~ReadableFile() {
  if (handle_ != -1 && !standard_input_) CloseHandle(AsHandle(handle_));
}

std::error_code ReadableFile::Open(const std::string& path) {
  // Every sharing mode, as for any read here. Without
  // FILE_FLAG_BACKUP_SEMANTICS a folder is refused (access denied).
  const HANDLE file = CreateFileW(WidenUtf8(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  handle_ = reinterpret_cast<std::intptr_t>(file);
  standard_input_ = false;
  return {};
}

void ReadableFile::OpenStandardInput() {
  handle_ = 0;
  standard_input_ = true;
}

Result<std::size_t> ReadableFile::Read(char* buffer, std::size_t capacity) {
  const DWORD chunk = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  if (standard_input_) {
    const int count = _read(0, buffer, static_cast<unsigned int>(chunk));
    if (count < 0) return SystemError(errno);
    return static_cast<std::size_t>(count);
  }
  DWORD count = 0;
  if (!ReadFile(AsHandle(handle_), buffer, chunk, &count, nullptr)) {
    // The writer of a pipe has gone: its end.
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return LastError();
  }
  return static_cast<std::size_t>(count);
}

std::optional<FileIdentity> ReadableFile::Identity() const {
  const HANDLE handle =
      standard_input_ ? reinterpret_cast<HANDLE>(_get_osfhandle(0)) : AsHandle(handle_);
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
    return std::nullopt;
  }
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// ---------------------------------------------------------------------------
// Folders: their paths, resolved by the system at each step. Windows has no
// calls relative to a directory handle in its documented API.

void Folder::Close() {
  open_ = false;
  locked_ = false;
}

bool Folder::OpenRoot() { return OpenPath("\\"); }

bool Folder::OpenCurrent() {
  if (!OpenPath(".")) return false;
  return true;
}

bool Folder::OpenPath(const std::string& path) {
  Close();
  const DWORD attributes = GetFileAttributesW(WidenUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrno();
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return false;
  }
  text_ = path;
  open_ = true;
  return true;
}

bool Folder::OpenChild(const std::string& name, Folder& child) const {
  return child.OpenPath(Child(name));
}

// Windows has no sticky folders; who may replace what is its ACLs' affair.
std::optional<FolderStatus> Folder::Status() const {
  if (!is_open()) return std::nullopt;
  return StatusOfFolder(text_);
}

std::optional<EntryStatus> Folder::StatusOf(const std::string& name) const {
  return StatusOfEntry(Child(name));
}

std::optional<std::string> Folder::ReadLink(const std::string& name) const {
  std::error_code error;
  const std::filesystem::path link =
      std::filesystem::read_symlink(std::filesystem::u8path(Child(name)), error);
  if (error) {
    errno = EINVAL;
    return std::nullopt;
  }
  return link.u8string();
}

bool Folder::MoveOver(const std::string& from, const std::string& to) const {
  if (!StepAllowed(FileStep::kReplace)) return RefuseStep();
  return Move(Child(from), Child(to), MOVEFILE_REPLACE_EXISTING);
}

bool Folder::MoveBack(const std::string& from, const std::string& to) const {
  if (!StepAllowed(FileStep::kPutBack)) return RefuseStep();
  return Move(Child(from), Child(to), MOVEFILE_REPLACE_EXISTING);
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
bool Folder::MoveToFreeName(const std::string& from, const std::string& to) const {
  if (!StepAllowed(FileStep::kReplace)) return RefuseStep();
  return Move(Child(from), Child(to), 0);
}

bool Folder::AddName(const std::string& existing, const std::string& new_name) const {
  if (!StepAllowed(FileStep::kKeepOld)) return RefuseStep();
  if (CreateHardLinkW(WidenUtf8(Child(new_name)).c_str(), WidenUtf8(Child(existing)).c_str(),
                      nullptr)) {
    return true;
  }
  SetErrno();
  return false;
}

bool Folder::Remove(const std::string& name) const {
  if (DeleteFileW(WidenUtf8(Child(name)).c_str())) return true;
  SetErrno();
  return false;
}

// Each move was written through; there is no step to take.
bool Folder::Sync() const { return true; }

// No lock: two writers at once on Windows are left to the system's own
// sharing rules (see doc/security.md).
LockOutcome Folder::Lock(int /*wait_milliseconds*/) { return LockOutcome::kUnsupported; }

void Folder::Unlock() {}

ReadOutcome Folder::ReadRegularFile(const std::string& name, std::size_t max_bytes,
                                    std::string* contents, const EntryStatus* /*expected*/,
                                    bool* /*changed*/) const {
  return brevimo_files::ReadRegularFile(Child(name), max_bytes, contents);
}

}  // namespace brevimo_files

#endif  // _WIN32
