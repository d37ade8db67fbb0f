// The operating system's file calls behind the file layer: folders held
// open, an exclusively created private file, data synced to the disk before
// it replaces another, what a name holds, a lock that other writers
// respect, and reads that accept only regular files. The two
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
#include <utility>

#include "files/file_error.h"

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

// What a name holds, its last symbolic link not followed.
enum class EntryKind { kMissing, kRegularFile, kSymbolicLink, kOther };

// EntryStatus is what the rules of replacement need to know of a name.
struct EntryStatus {
  EntryKind kind = EntryKind::kMissing;
  long long owner = -1;  // the user id; -1 where files have none (Windows)
  bool has_identity = false;
  std::uint64_t device = 0;  // with the inode, the entry's identity (POSIX)
  std::uint64_t inode = 0;
  long long group = -1;   // the group id; -1 where files have none
  unsigned int mode = 0;  // the permission bits, set-ID and sticky bits included
};

// FolderStatus is what the rules need to know of a directory.
struct FolderStatus {
  bool sticky = false;          // S_ISVTX: only an entry's owner may remove it
  bool world_writable = false;  // anyone may add entries
  long long owner = -1;         // the user id; -1 where there is none
  bool has_identity = false;
  std::uint64_t device = 0;  // with the inode, the folder's identity (POSIX)
  std::uint64_t inode = 0;
};

class Folder;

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

  // CreateExclusiveIn is CreateExclusive for the entry |name| of |folder|,
  // found through the folder's handle, never by a path that may have
  // changed meanwhile.
  bool CreateExclusiveIn(const Folder& folder, const std::string& name);

  // Write writes all of |data|.
  bool Write(std::string_view data);

  // Sync pushes the data written so far to the disk.
  bool Sync();

  // TakeAttributes gives this file the owner, group and permission bits of
  // |judged|, the entry the rules judged at the name it will replace:
  // nothing is looked up again by name, so whatever is planted there later
  // lends it nothing. The owner and group are set only where the system
  // lets this process give the file away (root, or the owner for one of
  // its own groups); elsewhere the file stays the writer's own, as a plain
  // save would leave it, and that is not a failure. True, doing nothing,
  // for an entry that is not a regular file (see SetNewFileMode) and on a
  // platform without such attributes (Windows).
  bool TakeAttributes(const EntryStatus& judged);

  // SetNewFileMode gives this file the mode of any new file, 0666 less the
  // process's umask: for a file that took a name nothing held, once it is
  // there (until then it stays its owner's alone). True, doing nothing, on
  // Windows.
  bool SetNewFileMode();

  // Identity returns the device and inode of the open file (POSIX), for
  // checking later that a name still holds it; nothing on Windows.
  std::optional<EntryStatus> Identity() const;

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

  // CreateNow and WriteNow do what CreateExclusive and Write promise;
  // CreateNow names |name| in |folder|, or from the working directory when
  // |folder| is null.
  bool CreateNow(const Folder* folder, const std::string& name);
  bool WriteNow(std::string_view data);

  // SyncNow pushes the file's data and attributes to the disk.
  bool SyncNow();

  // ReleaseHandle closes |handle|; false when the system reports an error,
  // after which the handle is released all the same.
  static bool ReleaseHandle(std::intptr_t handle);

  std::intptr_t handle_ = -1;
};

// FileIdentity tells which file an open file is: its device and inode
// (POSIX), its volume serial number and file index (Windows). Every name of
// one file, links and hard links included, leads to the same.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && file == other.file;
  }
};

// ReadableFile is a file open for reading to its end, of any kind but a
// folder; closed when the object ends. Standard input is borrowed, never
// closed.
class ReadableFile {
 public:
  ReadableFile() = default;
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // Open opens |path| as any reader does: the open of a FIFO waits for its
  // writer. Its descriptor is never 0, 1 or 2 (POSIX). A folder is refused
  // (EISDIR; on Windows the system's refusal to open it).
  std::error_code Open(const std::string& path);

  // OpenStandardInput borrows standard input: POSIX descriptor 0, the C
  // runtime's on Windows (in the mode the program set), never a buffered
  // C stream.
  void OpenStandardInput();

  // Read reads at most |capacity| bytes (at least 1) into |buffer| with one
  // read, retried when interrupted: how many, 0 at the end.
  Result<std::size_t> Read(char* buffer, std::size_t capacity);

  // Identity tells which file is open, where that can be told.
  std::optional<FileIdentity> Identity() const;

 private:
  std::intptr_t handle_ = -1;
  bool standard_input_ = false;
};

// StatusOfEntry tells what |path| holds. Nothing, with errno set, when that
// cannot be told (a directory on the way that cannot be searched).
std::optional<EntryStatus> StatusOfEntry(const std::string& path);

// StatusOfFolder tells who owns the directory |path| and who may write
// there. Nothing, with errno set, when it cannot be examined.
std::optional<FolderStatus> StatusOfFolder(const std::string& path);

// RunningUser returns the effective user id, -1 where there is none.
long long RunningUser();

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

// Whether folders are walked and held by descriptor (POSIX). On Windows a
// Folder is its path, resolved by the system at each step.
#if defined(_WIN32)
inline constexpr bool kHoldsFolders = false;
#else
inline constexpr bool kHoldsFolders = true;
#endif

// How Folder::Lock ended.
enum class LockOutcome {
  kLocked,
  kBusy,         // another writer held it for the whole wait
  kUnsupported,  // the file system has no such locks (some network ones)
};

// Folder is a directory held open. Every step after the walk that found it
// names entries relative to it (the POSIX *at calls), so a folder on the
// path renamed or swapped for a link meanwhile changes nothing: the files
// go where the rules judged, or nowhere. Closed when the object ends.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // OpenRoot opens "/", OpenCurrent the working directory.
  bool OpenRoot();
  bool OpenCurrent();

  // OpenPath opens the directory |path| as the system resolves it, links
  // and all: for Windows, and for tests. The file layer walks instead.
  bool OpenPath(const std::string& path);

  // OpenChild opens the folder |name|, one component, inside this one, never
  // through a symbolic link (openat2 with RESOLVE_NO_SYMLINKS and
  // RESOLVE_NO_MAGICLINKS where the kernel has it, else openat with
  // O_NOFOLLOW): false, errno ELOOP or ENOTDIR, when |name| is a link.
  bool OpenChild(const std::string& name, Folder& child) const;

  bool is_open() const;

  // Status tells who owns this folder, who may write there, and its
  // identity.
  std::optional<FolderStatus> Status() const;

  // StatusOf tells what the entry |name| holds, a link not followed.
  std::optional<EntryStatus> StatusOf(const std::string& name) const;

  // ReadLink returns the text of the symbolic link |name|.
  std::optional<std::string> ReadLink(const std::string& name) const;

  // MoveOver moves the entry |from| over |to|, both in this folder, in one
  // step: a reader sees the old file or the new one, and a link at |to| is
  // replaced, not followed. On Windows the move is retried for a short,
  // bounded time while another process holds |to| open without sharing.
  bool MoveOver(const std::string& from, const std::string& to) const;

  // MoveBack is MoveOver for putting a kept file back after a failed step
  // (its own step, kPutBack, for the tests).
  bool MoveBack(const std::string& from, const std::string& to) const;

  // MoveToFreeName moves |from| to |to| only when nothing is at |to|
  // (renameat2 with RENAME_NOREPLACE, else a hard link and an unlink):
  // false, errno EEXIST, when something is, which is then left as it was.
  bool MoveToFreeName(const std::string& from, const std::string& to) const;

  // AddName gives the entry |existing| (a link itself, not its target) the
  // second name |new_name|, which must be free (a hard link).
  bool AddName(const std::string& existing, const std::string& new_name) const;

  // Remove deletes the entry |name| (a link itself).
  bool Remove(const std::string& name) const;

  // Sync makes the folder's entries durable (POSIX); true on Windows, where
  // each move is written through.
  bool Sync() const;

  // Lock takes this folder's writer lock, which both programs take before
  // they change a name in it (flock, exclusive), waiting up to
  // |wait_milliseconds| for another writer to finish. Released by Unlock or
  // when the object ends. Windows has no such lock: kLocked, doing nothing.
  LockOutcome Lock(int wait_milliseconds);
  void Unlock();

  // ReadRegularFile is the free function below for the entry |name|, never
  // through a link at it. With |expected| set, only that file (the same
  // device and inode) is read: another one there gives kCannotOpen, with
  // |*changed| set.
  ReadOutcome ReadRegularFile(const std::string& name, std::size_t max_bytes, std::string* contents,
                              const EntryStatus* expected = nullptr, bool* changed = nullptr) const;

  // Child returns the path of |name| in this folder, for messages and for
  // the Windows calls.
  std::string Child(const std::string& name) const;

  // text is how the folder was named ("." for the working directory).
  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }

  // native_handle is the descriptor (POSIX), -1 when closed or on Windows.
  std::intptr_t native_handle() const { return handle_; }

 private:
  void Close();

  std::intptr_t handle_ = -1;
  bool open_ = false;
  bool locked_ = false;
  std::string text_;
};

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_NATIVE_FILE_H_
