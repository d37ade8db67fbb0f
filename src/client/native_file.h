// The operating system's file calls behind the backup: an exclusively created
// file, data synced to the disk before it replaces another, and reads that
// accept only regular files. native_file.cpp is the only place that talks to
// POSIX or Windows for files; everything above it is portable.
#ifndef VELTARO_CLIENT_NATIVE_FILE_H_
#define VELTARO_CLIENT_NATIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Veltaro {
namespace native_file {

// The steps of writing and replacing a file, in the order a durable
// replacement takes them.
enum class FileStep {
  kCreate,          // the new file, created exclusively, for its owner alone
  kWrite,           // the data
  kSyncData,        // the data and size, to the disk (fsync, FlushFileBuffers)
  kSetOwner,        // the replaced file's owner and group (POSIX only)
  kSetMode,         // the final permission bits (POSIX only)
  kSyncAttributes,  // the owner and the mode, to the disk (POSIX only)
  kClose,           //
  kReplace,         // the new file over the old one, in one step
  kSyncDirectory,   // the directory entry, to the disk (POSIX only)
};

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

// FileStepHook sees every step just before it runs. Returning false makes the
// step fail as the operating system would, so tests can reach every failure
// path and see the order of the steps.
using FileStepHook = std::function<bool(FileStep step)>;

// SetFileStepHookForTesting installs |hook| (an empty one removes it). Not
// for production use, and not to be changed while another thread writes.
void SetFileStepHookForTesting(FileStepHook hook);

// WritableFile is a file open for writing, closed when the object ends.
class WritableFile {
 public:
  WritableFile() = default;
  ~WritableFile();
  WritableFile(WritableFile&& other) noexcept;
  WritableFile& operator=(WritableFile&& other) noexcept;
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  // CreateExclusive creates |path|, which must not exist yet, readable and
  // writable by its owner alone (POSIX: mode 0600; Windows: the ACL its
  // directory passes on). False when it exists or cannot be made.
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

  // SyncNow pushes the file's data and attributes to the disk.
  bool SyncNow();

  std::intptr_t handle_ = -1;
};

// MoveOver moves |from| over |to| in one step: a reader sees the old file
// or the new one, never a mix. On Windows the move is retried for a short,
// bounded time while another process holds |to| open without sharing.
bool MoveOver(const std::string& from, const std::string& to);

// SyncDirectoryOf makes the directory entry of |path| durable (POSIX); a
// no-op that succeeds on Windows.
bool SyncDirectoryOf(const std::string& path);

// RemoveFile deletes |path|; false when it cannot.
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

}  // namespace native_file
}  // namespace Veltaro

#endif  // VELTARO_CLIENT_NATIVE_FILE_H_
