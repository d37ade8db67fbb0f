// The POSIX file calls behind native_file.h: every step after a folder is
// open names its entries through the folder's descriptor (the *at calls).
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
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

// GiveTo gives the open file |fd| the owner |uid| and group |gid|. Only
// root, or the owner for one of its own groups, may give a file away;
// anyone else keeps the file as their own (EPERM), as does root for an owner
// its user namespace cannot name (EINVAL).
bool GiveTo(int fd, uid_t uid, gid_t gid) {
  struct stat own {};
  if (fstat(fd, &own) != 0) return false;
  if (own.st_uid == uid && own.st_gid == gid) return true;
  if (fchown(fd, uid, gid) == 0) return true;
  return errno == EPERM || errno == EINVAL;
}

EntryStatus EntryStatusOf(const struct stat& status) {
  EntryStatus entry;
  entry.kind = S_ISREG(status.st_mode)   ? EntryKind::kRegularFile
               : S_ISLNK(status.st_mode) ? EntryKind::kSymbolicLink
                                         : EntryKind::kOther;
  entry.owner = static_cast<long long>(status.st_uid);
  entry.group = static_cast<long long>(status.st_gid);
  entry.mode = static_cast<unsigned int>(status.st_mode & 07777);
  entry.has_identity = true;
  entry.device = static_cast<std::uint64_t>(status.st_dev);
  entry.inode = static_cast<std::uint64_t>(status.st_ino);
  return entry;
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

#if defined(__linux__)
// openat2 (Linux 5.6), called by number: the C library may not wrap it. Its
// struct open_how and flags are the kernel's ABI.
constexpr long kOpenat2 = 437;
constexpr std::uint64_t kResolveNoMagicLinks = 0x02;
constexpr std::uint64_t kResolveNoSymlinks = 0x04;
struct OpenHow {
  std::uint64_t flags;
  std::uint64_t mode;
  std::uint64_t resolve;
};
std::atomic<bool> openat2_missing{false};
#endif

// OpenOneFolder opens the folder |name| (one component) in |dirfd| with
// |flags|, never through a symbolic link or a /proc "magic" link.
int OpenOneFolder(int dirfd, const char* name, int flags) {
  flags |= O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#if defined(__linux__)
  if (!openat2_missing.load(std::memory_order_relaxed)) {
    OpenHow how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = kResolveNoSymlinks | kResolveNoMagicLinks;
    const long fd = syscall(kOpenat2, dirfd, name, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // An older kernel, an emulator or a sandbox without the call: openat,
    // whose O_NOFOLLOW refuses a link as the one component just as well.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return -1;
    openat2_missing.store(true, std::memory_order_relaxed);
  }
#endif
  return openat(dirfd, name, flags);
}

// OpenFolderAt opens a folder for reading (to sync and lock it), or where
// it may only be searched, as a path (Linux's O_PATH): enough to walk
// through and to name entries in.
int OpenFolderAt(int dirfd, const char* name) {
  int fd = OpenOneFolder(dirfd, name, O_RDONLY);
#if defined(O_PATH)
  if (fd < 0 && errno == EACCES) fd = OpenOneFolder(dirfd, name, O_PATH);
#endif
  return AboveStandardStreams(fd);
}

bool IsFolderLockUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF ||
         error == ENOSYS;
}

// ReadOpenFile reads the regular file open as |fd| into |contents| (at most
// |max_bytes|), and closes it.
ReadOutcome ReadOpenFile(int fd, std::size_t max_bytes, std::string* contents,
                         const EntryStatus* expected, bool* changed) {
  ReadOutcome outcome = ReadOutcome::kRead;
  int error = 0;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    outcome = ReadOutcome::kReadError;
  } else if (S_ISDIR(status.st_mode)) {
    outcome = ReadOutcome::kCannotOpen;
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    outcome = ReadOutcome::kNotRegular;
  } else if (expected != nullptr &&
             (!expected->has_identity ||
              expected->device != static_cast<std::uint64_t>(status.st_dev) ||
              expected->inode != static_cast<std::uint64_t>(status.st_ino))) {
    outcome = ReadOutcome::kCannotOpen;
    if (changed != nullptr) *changed = true;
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
  if (outcome != ReadOutcome::kRead && error == 0) error = errno;
  close(fd);
  errno = error;  // the reason, for the caller's message
  return outcome;
}

}  // namespace

bool WritableFile::CreateNow(const Folder* folder, const std::string& name) {
  const int dirfd = folder != nullptr ? Descriptor(folder->native_handle()) : AT_FDCWD;
  // O_EXCL never truncates an existing file, and with O_NOFOLLOW never
  // creates one through a link. For the owner alone until the data is on
  // the disk: no other user can open it meanwhile, whatever the final mode.
  const int fd = AboveStandardStreams(openat(
      dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly));
  if (fd < 0) return false;
  // The umask may have taken bits away (under umask 0777 the owner could
  // not even read the file): the mode is set exactly.
  if (fchmod(fd, kOwnerOnly) != 0) {
    const int error = errno;
    close(fd);
    unlinkat(dirfd, name.c_str(), 0);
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
bool WritableFile::TakeAttributes(const EntryStatus& judged) {
  if (!is_open()) return false;
  if (judged.kind != EntryKind::kRegularFile) return true;
  const int fd = Descriptor(handle_);
  // The owner first: a change of owner clears the set-user-ID and
  // set-group-ID bits, which the mode then puts back.
  if (!StepAllowed(FileStep::kSetOwner) ||
      !GiveTo(fd, static_cast<uid_t>(judged.owner), static_cast<gid_t>(judged.group))) {
    return RefuseStep();
  }
  if (!StepAllowed(FileStep::kSetMode)) return RefuseStep();
  return fchmod(fd, static_cast<mode_t>(judged.mode & 07777)) == 0;
}

// Not const: it changes the file the object owns.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool WritableFile::SetNewFileMode() {
  if (!is_open()) return false;
  if (!StepAllowed(FileStep::kSetMode)) return RefuseStep();
  return fchmod(Descriptor(handle_), kNewFileMode & ~ProcessUmask()) == 0;
}

std::optional<EntryStatus> WritableFile::Identity() const {
  struct stat status {};
  if (!is_open() || fstat(Descriptor(handle_), &status) != 0) return std::nullopt;
  return EntryStatusOf(status);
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
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return EntryStatus{};
    return std::nullopt;
  }
  return EntryStatusOf(status);
}

namespace {

std::optional<FolderStatus> FolderStatusOf(const struct stat& status) {
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  FolderStatus folder;
  folder.sticky = (status.st_mode & S_ISVTX) != 0;
  folder.world_writable = (status.st_mode & S_IWOTH) != 0;
  folder.owner = static_cast<long long>(status.st_uid);
  folder.has_identity = true;
  folder.device = static_cast<std::uint64_t>(status.st_dev);
  folder.inode = static_cast<std::uint64_t>(status.st_ino);
  return folder;
}

}  // namespace

std::optional<FolderStatus> StatusOfFolder(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FolderStatusOf(status);
}

long long RunningUser() { return static_cast<long long>(geteuid()); }

ReadOutcome ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string* contents) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer, forever if none comes.
  const int fd = AboveStandardStreams(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) return ReadOutcome::kCannotOpen;
  return ReadOpenFile(fd, max_bytes, contents, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Files read to their end

ReadableFile::~ReadableFile() {
  if (handle_ >= 0 && !standard_input_) close(Descriptor(handle_));
}

std::error_code ReadableFile::Open(const std::string& path) {
  // Blocking, as any reader's open: a FIFO's waits for its writer, and a
  // file another process holds a lease on waits for it to give way.
  // O_NOCTTY: a terminal opened here never becomes the controlling one.
  int fd = -1;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  fd = AboveStandardStreams(fd);
  if (fd < 0) return SystemError(errno);
  struct stat status {};
  const int error = fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close(fd);
    return SystemError(error);
  }
  handle_ = fd;
  standard_input_ = false;
  return {};
}

void ReadableFile::OpenStandardInput() {
  handle_ = STDIN_FILENO;
  standard_input_ = true;
}

// Not const: it moves the file's offset.
// NOLINTNEXTLINE(readability-make-member-function-const)
Result<std::size_t> ReadableFile::Read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = read(Descriptor(handle_), buffer, capacity);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return SystemError(errno);
  }
}

std::optional<FileIdentity> ReadableFile::Identity() const {
  struct stat status {};
  if (handle_ < 0 || fstat(Descriptor(handle_), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

// ---------------------------------------------------------------------------
// Folders held by descriptor

void Folder::Close() {
  if (handle_ >= 0) close(Descriptor(handle_));  // a lock goes with it
  handle_ = -1;
  open_ = false;
  locked_ = false;
}

bool Folder::OpenRoot() {
  Close();
  const int fd = AboveStandardStreams(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return false;
  handle_ = fd;
  open_ = true;
  text_ = "/";
  return true;
}

bool Folder::OpenCurrent() {
  Close();
  int fd = AboveStandardStreams(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#if defined(O_PATH)
  if (fd < 0 && errno == EACCES) {
    fd = AboveStandardStreams(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
#endif
  if (fd < 0) return false;
  handle_ = fd;
  open_ = true;
  text_ = ".";
  return true;
}

bool Folder::OpenPath(const std::string& path) {
  Close();
  const int fd = AboveStandardStreams(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return false;
  handle_ = fd;
  open_ = true;
  text_ = path;
  return true;
}

bool Folder::OpenChild(const std::string& name, Folder& child) const {
  if (!is_open()) {
    errno = EBADF;
    return false;
  }
  const int fd = OpenFolderAt(Descriptor(handle_), name.c_str());
  if (fd < 0) return false;
  child.Close();
  child.handle_ = fd;
  child.open_ = true;
  child.text_ = Child(name);
  return true;
}

std::optional<FolderStatus> Folder::Status() const {
  struct stat status {};
  if (!is_open() || fstat(Descriptor(handle_), &status) != 0) return std::nullopt;
  return FolderStatusOf(status);
}

std::optional<EntryStatus> Folder::StatusOf(const std::string& name) const {
  struct stat status {};
  if (!is_open()) {
    errno = EBADF;
    return std::nullopt;
  }
  if (fstatat(Descriptor(handle_), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return EntryStatus{};
    return std::nullopt;
  }
  return EntryStatusOf(status);
}

std::optional<std::string> Folder::ReadLink(const std::string& name) const {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(Descriptor(handle_), name.c_str(), text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    if (text.size() >= (std::size_t{1} << 16)) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    text.resize(text.size() * 2);
  }
}

bool Folder::MoveOver(const std::string& from, const std::string& to) const {
  if (!StepAllowed(FileStep::kReplace)) return RefuseStep();
  return renameat(Descriptor(handle_), from.c_str(), Descriptor(handle_), to.c_str()) == 0;
}

bool Folder::MoveBack(const std::string& from, const std::string& to) const {
  if (!StepAllowed(FileStep::kPutBack)) return RefuseStep();
  return renameat(Descriptor(handle_), from.c_str(), Descriptor(handle_), to.c_str()) == 0;
}

bool Folder::MoveToFreeName(const std::string& from, const std::string& to) const {
  if (!StepAllowed(FileStep::kReplace)) return RefuseStep();
  const int fd = Descriptor(handle_);
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EEXIST: something is there, and stays. Other errors than "the kernel or
  // the file system cannot do this" are the move's own.
  if (errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
#endif
  // A second name fails on anything already there; the first name then goes.
  if (linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
    unlinkat(fd, from.c_str(), 0);
    return true;
  }
  if (errno == EEXIST) return false;
  // File systems without hard links: a rename, once the name is seen free.
  struct stat status {};
  if (fstatat(fd, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(fd, from.c_str(), fd, to.c_str()) == 0;
}

bool Folder::AddName(const std::string& existing, const std::string& new_name) const {
  if (!StepAllowed(FileStep::kKeepOld)) return RefuseStep();
  // Flags 0: a symbolic link gets the second name itself, not its target.
  const int fd = Descriptor(handle_);
  return linkat(fd, existing.c_str(), fd, new_name.c_str(), 0) == 0;
}

bool Folder::Remove(const std::string& name) const {
  return unlinkat(Descriptor(handle_), name.c_str(), 0) == 0;
}

bool Folder::Sync() const {
  if (!StepAllowed(FileStep::kSyncDirectory)) return RefuseStep();
  return fsync(Descriptor(handle_)) == 0;
}

LockOutcome Folder::Lock(int wait_milliseconds) {
  if (locked_) return LockOutcome::kLocked;
  constexpr int kPauseMilliseconds = 10;
  for (int waited = 0;; waited += kPauseMilliseconds) {
    if (flock(Descriptor(handle_), LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return LockOutcome::kLocked;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      return IsFolderLockUnsupported(errno) ? LockOutcome::kUnsupported : LockOutcome::kBusy;
    }
    if (waited >= wait_milliseconds) return LockOutcome::kBusy;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMilliseconds));
  }
}

void Folder::Unlock() {
  if (locked_) flock(Descriptor(handle_), LOCK_UN);
  locked_ = false;
}

ReadOutcome Folder::ReadRegularFile(const std::string& name, std::size_t max_bytes,
                                    std::string* contents, const EntryStatus* expected,
                                    bool* changed) const {
  // O_NOFOLLOW: a link planted at the name is never read through.
  const int fd = AboveStandardStreams(
      openat(Descriptor(handle_), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd < 0) return ReadOutcome::kCannotOpen;
  return ReadOpenFile(fd, max_bytes, contents, expected, changed);
}

}  // namespace brevimo_files

#endif  // !_WIN32
