// The POSIX file calls behind native_file.h.
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "files/file_step.h"
#include "files/native_file.h"

namespace brevimo_files {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// AboveStandardStreams moves |fd| above 0, 1 and 2. A program started with
// standard output closed gets descriptor 1 from its first open; a secret
// written there would go wherever the program's later printing goes.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

// UmaskFromProcStatus reads the process's file-creation mask from Linux's
// /proc/self/status ("Umask:\t0022", Linux 4.7 and later), which shows it
// without changing it. Nothing when the file or the line is missing.
std::optional<mode_t> UmaskFromProcStatus() {
#if defined(__linux__)
  const int fd = AboveStandardStreams(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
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
// moment would be private to its owner, never open to all.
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

std::string DirectoryOf(const std::string& path) {
  std::string directory = std::filesystem::path(path).parent_path().string();
  return directory.empty() ? "." : directory;
}

}  // namespace

bool WritableFile::CreateNow(const std::string& path) {
  // O_EXCL never truncates an existing file, and with O_NOFOLLOW never
  // creates one through a link. For the owner alone until the data is on
  // the disk: no other user can open it meanwhile, whatever the final mode.
  const int fd = AboveStandardStreams(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly));
  if (fd < 0) return false;
  // The umask may have taken bits away (under umask 0777 the owner could
  // not even read the file): the mode is set exactly.
  if (fchmod(fd, kOwnerOnly) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
    return false;
  }
  handle_ = fd;
  return true;
}

// Not const: it changes the file the object owns.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool WritableFile::WriteNow(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(static_cast<int>(handle_), data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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
  if (!StepAllowed(FileStep::kSetOwner) || (replaces && !GiveToOwnerOf(fd, replaced))) {
    return RefuseStep();
  }
  const mode_t mode = replaces ? (replaced.st_mode & 07777) : (kNewFileMode & ~ProcessUmask());
  if (!StepAllowed(FileStep::kSetMode)) return RefuseStep();
  return fchmod(fd, mode) == 0;
}

bool WritableFile::SyncAttributes() {
  if (!is_open()) return false;
  if (!StepAllowed(FileStep::kSyncAttributes)) return RefuseStep();
  return SyncNow();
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

bool WritableFile::ReleaseHandle(std::intptr_t handle) {
  return close(static_cast<int>(handle)) == 0;
}

std::optional<EntryStatus> StatusOfEntry(const std::string& path) {
  struct stat status {};
  EntryStatus entry;
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return entry;
    return std::nullopt;
  }
  entry.kind = S_ISREG(status.st_mode)   ? EntryKind::kRegularFile
               : S_ISLNK(status.st_mode) ? EntryKind::kSymbolicLink
                                         : EntryKind::kOther;
  entry.owner = static_cast<long long>(status.st_uid);
  entry.has_identity = true;
  entry.device = static_cast<std::uint64_t>(status.st_dev);
  entry.inode = static_cast<std::uint64_t>(status.st_ino);
  return entry;
}

std::optional<FolderStatus> StatusOfFolder(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  FolderStatus folder;
  folder.sticky = (status.st_mode & S_ISVTX) != 0;
  folder.world_writable = (status.st_mode & S_IWOTH) != 0;
  folder.owner = static_cast<long long>(status.st_uid);
  return folder;
}

long long RunningUser() { return static_cast<long long>(geteuid()); }

bool MoveOver(const std::string& from, const std::string& to) {
  if (!StepAllowed(FileStep::kReplace)) return RefuseStep();
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MoveBack(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MoveToFreeName(const std::string& from, const std::string& to) {
  if (!StepAllowed(FileStep::kReplace)) return RefuseStep();
  // A second name fails on anything already there; the first name then goes.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // File systems without hard links: a rename, once the name is seen free.
  struct stat status {};
  if (lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool AddName(const std::string& existing, const std::string& new_name) {
  if (!StepAllowed(FileStep::kKeepOld)) return RefuseStep();
  // Flags 0: a symbolic link gets the second name itself, not its target.
  return linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, new_name.c_str(), 0) == 0;
}

bool SyncDirectoryOf(const std::string& path) {
  if (!StepAllowed(FileStep::kSyncDirectory)) return RefuseStep();
  const int fd =
      AboveStandardStreams(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

ReadOutcome ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string* contents) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer, forever if none comes.
  const int fd = AboveStandardStreams(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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

}  // namespace brevimo_files

#endif  // !_WIN32
