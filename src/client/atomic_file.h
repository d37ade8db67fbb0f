// AtomicFileWriter replaces a file in one durable step, so that a reader (or
// a crash, or a power cut) finds either the earlier file or the complete new
// one, never a torn mix or an empty file.
#ifndef VELTARO_CLIENT_ATOMIC_FILE_H_
#define VELTARO_CLIENT_ATOMIC_FILE_H_

#include <string>
#include <string_view>

#include "client/native_file.h"

namespace Veltaro {

// AtomicFileWriter writes into a fresh temporary file beside the target and
// moves it over the target on Commit, after the data is on the disk. Until
// Commit succeeds the target is left exactly as it was; a writer destroyed
// without a successful Commit removes its temporary file.
//
// The replacement is faithful: the new file takes the owner, group and
// permission bits of the file it replaces (the owner and group where the
// system lets the writer give a file away: root, or the owner itself), a new
// file the mode any new file gets (0666 less the umask); and when the target
// path is a symbolic link the link stays and the file it points to is
// replaced, in that file's own directory. The temporary file is readable by
// its writer alone until its data is on the disk, so a private backup is
// never readable by others, not even for a moment.
//
// Use: Open, then Write any number of times, then Commit once.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Open creates the temporary file for |target_path| in the directory of
  // the file that will be replaced (so that the move stays within one file
  // system). Returns false when it cannot be created, e.g. the directory is
  // missing or not writable. REQUIRES: not opened before.
  bool Open(const std::string& target_path);

  // Write appends |data|. Returns false on a write error; every later Write
  // and the Commit then fail as well.
  bool Write(std::string_view data);

  // Commit syncs the temporary file's data to the disk, gives it the
  // replaced file's owner and mode and syncs those too, closes it, moves it
  // over the target and syncs the directory. Returns false when any step fails
  // (disk full, the target is a directory, ...); when the failure comes
  // before the move, the temporary file is removed and the target is
  // untouched.
  bool Commit();

 private:
  void Discard();

  std::string replaced_path_;  // the target, its symbolic links followed
  std::string temp_path_;
  native_file::WritableFile file_;
  bool failed_ = false;
};

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_ATOMIC_FILE_H_
