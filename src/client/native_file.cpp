// The file calls of POSIX and of Windows behind native_file.h. Paths are
// UTF-8 text on every platform; on Windows they are widened for the wide-
// character API, so names outside the ANSI code page work too.
#include "client/native_file.h"

#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#endif

namespace Veltaro {
namespace native_file {
namespace {

FileStepHook& Hook() {
  static FileStepHook hook;
  return hook;
}

// Allowed asks the test hook, if any, whether |step| may run.
bool Allowed(FileStep step) {
  const FileStepHook& hook = Hook();
  return !hook || hook(step);
}

}  // namespace

void SetFileStepHookForTesting(FileStepHook hook) { Hook() = std::move(hook); }

WritableFile::WritableFile(WritableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
  if (this != &other) {
    CloseNow();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

WritableFile::~WritableFile() { CloseNow(); }

bool WritableFile::is_open() const { return handle_ != -1; }

#if defined(_WIN32)

namespace {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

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

}  // namespace

bool WritableFile::CreateExclusive(const std::string& path) {
  if (is_open() || !Allowed(FileStep::kCreate)) return false;
  // CREATE_NEW fails when the name exists, so no file is ever truncated.
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

// Windows files carry ACLs rather than an owner's permission bits; a new
// file takes the ACL its directory passes on, and keeps it.
bool WritableFile::TakeAttributesOf(const std::string& /*path*/) { return is_open(); }

bool WritableFile::SyncAttributes() { return is_open(); }

bool WritableFile::Write(std::string_view data) {
  if (!is_open() || !Allowed(FileStep::kWrite)) return false;
  while (!data.empty()) {
    const DWORD chunk = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), data.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

bool WritableFile::Sync() { return is_open() && Allowed(FileStep::kSyncData) && SyncNow(); }

bool WritableFile::SyncNow() { return FlushFileBuffers(AsHandle(handle_)) != 0; }

bool WritableFile::Close() {
  if (!is_open()) return true;
  const bool allowed = Allowed(FileStep::kClose);
  const bool closed = CloseHandle(AsHandle(std::exchange(handle_, -1))) != 0;
  return allowed && closed;
}

void WritableFile::CloseNow() {
  if (is_open()) CloseHandle(AsHandle(std::exchange(handle_, -1)));
}

bool MoveOver(const std::string& from, const std::string& to) {
  if (!Allowed(FileStep::kReplace)) return false;
  const std::wstring wide_from = Widen(from);
  const std::wstring wide_to = Widen(to);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    if (attempt == kReplaceAttempts || !IsTransientSharingError(GetLastError())) return false;
    Sleep(kReplacePauseMilliseconds);
  }
}

bool SyncDirectoryOf(const std::string& /*path*/) { return true; }

bool RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()) != 0; }

ReadOutcome ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string* contents) {
  // Every sharing mode: a reader never stands in the way of a writer that
  // replaces the file. FILE_FLAG_BACKUP_SEMANTICS would open directories; it
  // is left out, so a directory fails here like a missing file.
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadOutcome::kCannotOpen;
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

#else  // POSIX

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// UmaskFromProcStatus reads the process's file-creation mask from Linux's
// /proc/self/status ("Umask:\t0022", Linux 4.7 and later), which shows it
// without changing it. Nothing when the file or the line is missing.
std::optional<mode_t> UmaskFromProcStatus() {
#if defined(__linux__)
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(fd);
  constexpr char kLabel[] = "\nUmask:\t";
  const std::size_t at = text.find(kLabel);
  if (at == std::string::npos) return std::nullopt;
  mode_t mask = 0;
  std::size_t digits = 0;
  for (std::size_t i = at + sizeof kLabel - 1; i < text.size() && text[i] >= '0' && text[i] <= '7';
       ++i, ++digits) {
    mask = static_cast<mode_t>((mask << 3U) | static_cast<mode_t>(text[i] - '0'));
  }
  if (digits == 0 || digits > 4) return std::nullopt;
  return mask;
#else
  return std::nullopt;
#endif
}

// ProcessUmask returns the process's file-creation mask. Where the system
// cannot show it (macOS, Linux without /proc), it is read by setting a mask
// and putting the old one back: a file that another thread created in that
// moment would be private to its owner, never open to all. The client has
// one thread.
mode_t ProcessUmask() {
  if (const std::optional<mode_t> mask = UmaskFromProcStatus()) return *mask;
  const mode_t mask = umask(S_IRWXG | S_IRWXO);
  umask(mask);
  return mask;
}

// GiveToOwnerOf gives the open file |fd| the owner and group of |replaced|.
// Only root, or the owner for one of its own groups, may give a file away;
// anyone else keeps the file as their own (EPERM), as does root for an owner
// its user namespace cannot name (EINVAL).
bool GiveToOwnerOf(int fd, const struct stat& replaced) {
  struct stat own {};
  if (fstat(fd, &own) != 0) return false;
  if (own.st_uid == replaced.st_uid && own.st_gid == replaced.st_gid) return true;
  if (fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return true;
  return errno == EPERM || errno == EINVAL;
}

}  // namespace

bool WritableFile::CreateExclusive(const std::string& path) {
  if (is_open() || !Allowed(FileStep::kCreate)) return false;
  // O_EXCL never truncates an existing file. For the owner alone until the
  // data is on the disk: no other user can open it meanwhile, whatever the
  // final mode, and the owner of a private backup never sees it readable
  // by others, not even for a moment.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

// Not const: it changes the file the object owns.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool WritableFile::Write(std::string_view data) {
  if (!is_open() || !Allowed(FileStep::kWrite)) return false;
  while (!data.empty()) {
    const ssize_t written = write(static_cast<int>(handle_), data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WritableFile::Sync() { return is_open() && Allowed(FileStep::kSyncData) && SyncNow(); }

// Not const: it changes the file the object owns.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool WritableFile::TakeAttributesOf(const std::string& path) {
  if (!is_open()) return false;
  const int fd = static_cast<int>(handle_);
  struct stat replaced {};
  const bool replaces = stat(path.c_str(), &replaced) == 0;
  if (!replaces && errno != ENOENT) return false;
  // The owner first: a change of owner clears the set-user-ID and
  // set-group-ID bits, which the mode then puts back.
  if (!Allowed(FileStep::kSetOwner) || (replaces && !GiveToOwnerOf(fd, replaced))) return false;
  const mode_t mode = replaces ? (replaced.st_mode & 07777) : (kNewFileMode & ~ProcessUmask());
  return Allowed(FileStep::kSetMode) && fchmod(fd, mode) == 0;
}

bool WritableFile::SyncAttributes() {
  return is_open() && Allowed(FileStep::kSyncAttributes) && SyncNow();
}

// Not const: it changes the file the object owns.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool WritableFile::SyncNow() {
#if defined(F_FULLFSYNC)
  // On macOS fsync leaves the data in the drive's cache; F_FULLFSYNC does
  // not. Some file systems refuse it, and then fsync is the best there is.
  if (fcntl(static_cast<int>(handle_), F_FULLFSYNC) == 0) return true;
#endif
  return fsync(static_cast<int>(handle_)) == 0;
}

bool WritableFile::Close() {
  if (!is_open()) return true;
  const bool allowed = Allowed(FileStep::kClose);
  // The descriptor is released even when close reports an error, so it is
  // never closed a second time.
  const bool closed = close(static_cast<int>(std::exchange(handle_, -1))) == 0;
  return allowed && closed;
}

void WritableFile::CloseNow() {
  if (is_open()) close(static_cast<int>(std::exchange(handle_, -1)));
}

bool MoveOver(const std::string& from, const std::string& to) {
  return Allowed(FileStep::kReplace) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncDirectoryOf(const std::string& path) {
  if (!Allowed(FileStep::kSyncDirectory)) return false;
  std::string directory = std::filesystem::path(path).parent_path().string();
  if (directory.empty()) directory = ".";
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

ReadOutcome ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string* contents) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer, forever if none comes.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadOutcome::kCannotOpen;
  ReadOutcome outcome = ReadOutcome::kRead;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    outcome = ReadOutcome::kReadError;
  } else if (S_ISDIR(status.st_mode)) {
    outcome = ReadOutcome::kCannotOpen;
  } else if (!S_ISREG(status.st_mode)) {
    outcome = ReadOutcome::kNotRegular;
  } else {
    std::string data;
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        outcome = ReadOutcome::kReadError;
        break;
      }
      if (count == 0) break;
      data.append(buffer, static_cast<std::size_t>(count));
      if (data.size() > max_bytes) {
        outcome = ReadOutcome::kTooLarge;
        break;
      }
    }
    if (outcome == ReadOutcome::kRead) *contents = std::move(data);
  }
  close(fd);
  return outcome;
}

#endif

}  // namespace native_file
}  // namespace Veltaro
