// The operating system's file calls behind the file layer: an exclusively
// created private file, data synced to the disk before it replaces another,
// what a name holds, and reads that accept only regular files. The two
// native_file_*.cpp files (POSIX, Windows) are the only ones that talk to
// the system for files; everything above them is portable. Failures set
// errno (on Windows to the nearest value), so callers can name the reason.
#ifndef BREVIMO_FILES_NATIVE_FILE_H_
#define BREVIMO_FILES_NATIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevimo_files {

// Whether this platform syncs the directory after the replacement. Windows
// has no such call: MOVEFILE_WRITE_THROUGH makes the move itself durable.
// Whether a replacement carries the owner and the permission bits over.
// Windows files have ACLs instead, and a new file takes its directory's.
#if defined(_WIN32)
inline constexpr bool kSyncsDirectory = false;
inline constexpr bool kKeepsOwnerAndMode = false;
#else
inline constexpr bool kSyncsDirectory = true;
inline constexpr bool kKeepsOwnerAndMode = true;
#endif

// WritableFile is a file open for writing, closed when the object ends.
class WritableFile {
 public:
  WritableFile() = default;
  ~WritableFile();
  WritableFile(WritableFile&& other) noexcept;
  WritableFile& operator=(WritableFile&& other) noexcept;
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  // CreateExclusive creates |path|, which must not exist yet (a symbolic
  // link there, even a dangling one, counts), readable and writable by its
  // owner alone: POSIX mode 0600 exactly, whatever the umask; on Windows the
  // ACL its directory passes on. Its descriptor is never 0, 1 or 2, so that
  // a program started with a standard stream closed never prints into it.
  // False, errno set (EEXIST when the name is taken), when it cannot.
  bool CreateExclusive(const std::string& path);

  // Write writes all of |data|.
  bool Write(std::string_view data);

  // Sync pushes the data written so far to the disk.
  bool Sync();

  // TakeAttributesOf gives this file the owner, group and permission bits of
  // the file at |path|, or, when there is none, the mode of any new file
  // (0666 less the process's umask). The owner and group are set only where
  // the system lets this process give the file away (root, or the owner for
  // one of its own groups); elsewhere the file stays the writer's own, as a
  // plain save would leave it, and that is not a failure. True, doing
  // nothing, on a platform without such attributes (Windows).
  bool TakeAttributesOf(const std::string& path);

  // SyncAttributes pushes the owner and the mode to the disk (POSIX); true,
  // doing nothing, on Windows.
  bool SyncAttributes();

  // Close closes the file; false when the system reports a late write error.
  bool Close();

  bool is_open() const;

 private:
  // CloseNow releases the handle without asking the test hook.
  void CloseNow();

  // The public steps ask the test hook, on every platform alike (in
  // native_file.cpp); these make the system calls (per platform).

  // CreateNow and WriteNow do what CreateExclusive and Write promise.
  bool CreateNow(const std::string& path);
  bool WriteNow(std::string_view data);

  // SyncNow pushes the file's data and attributes to the disk.
  bool SyncNow();

  // ReleaseHandle closes |handle|; false when the system reports an error,
  // after which the handle is released all the same.
  static bool ReleaseHandle(std::intptr_t handle);

  std::intptr_t handle_ = -1;
};

// What a name holds, its last symbolic link not followed.
enum class EntryKind { kMissing, kRegularFile, kSymbolicLink, kOther };

// EntryStatus is what the rules of replacement need to know of a name.
struct EntryStatus {
  EntryKind kind = EntryKind::kMissing;
  long long owner = -1;  // the user id; -1 where files have none (Windows)
  bool has_identity = false;
  std::uint64_t device = 0;  // with the inode, the entry's identity (POSIX)
  std::uint64_t inode = 0;
};

// StatusOfEntry tells what |path| holds. Nothing, with errno set, when that
// cannot be told (a directory on the way that cannot be searched).
std::optional<EntryStatus> StatusOfEntry(const std::string& path);

// FolderStatus is what the rules need to know of a directory.
struct FolderStatus {
  bool sticky = false;          // S_ISVTX: only an entry's owner may remove it
  bool world_writable = false;  // anyone may add entries
  long long owner = -1;         // the user id; -1 where there is none
};

// StatusOfFolder tells who owns the directory |path| and who may write
// there. Nothing, with errno set, when it cannot be examined.
std::optional<FolderStatus> StatusOfFolder(const std::string& path);

// RunningUser returns the effective user id, -1 where there is none.
long long RunningUser();

// MoveOver moves |from| over |to| in one step: a reader sees the old file
// or the new one, never a mix, and a symbolic link at |to| is replaced, not
// followed. On Windows the move is retried for a short, bounded time while
// another process holds |to| open without sharing.
bool MoveOver(const std::string& from, const std::string& to);

// MoveBack is MoveOver without the test hook: it puts a kept file back
// after a failed step, which a test must not fail in turn.
bool MoveBack(const std::string& from, const std::string& to);

// MoveToFreeName moves |from| to |to| only when nothing is at |to|; false,
// errno EEXIST, when something is, which is then left as it was.
bool MoveToFreeName(const std::string& from, const std::string& to);

// AddName gives the entry |existing| (a symbolic link itself, not its
// target) the second name |new_name|, which must be free (a hard link).
bool AddName(const std::string& existing, const std::string& new_name);

// SyncDirectoryOf makes the directory entry of |path| durable (POSIX); a
// no-op that succeeds on Windows.
bool SyncDirectoryOf(const std::string& path);

// RemoveFile deletes the entry |path| (a link itself); false when it cannot.
bool RemoveFile(const std::string& path);

enum class ReadOutcome {
  kRead,
  kCannotOpen,  // missing, unreadable, or a directory
  kNotRegular,  // a FIFO, a device, a socket: never waited on
  kTooLarge,    // more than the caller's limit
  kReadError,
};

// ReadRegularFile reads the whole of |path| into |contents| when it is a
// regular file of at most |max_bytes|. The file is opened without blocking,
// so a FIFO at |path| gives kNotRegular at once instead of waiting for a
// writer; on Windows it is opened with every sharing mode, so it never stops
// another process from replacing it meanwhile.
ReadOutcome ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string* contents);

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_NATIVE_FILE_H_
