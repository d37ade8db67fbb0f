// AtomicFileWriter replaces a file in one step, so that a reader (or a crash)
// finds either the earlier file or the complete new one, never a torn mix.
#ifndef VELTARO_CLIENT_ATOMIC_FILE_H_
#define VELTARO_CLIENT_ATOMIC_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace Veltaro {

// AtomicFileWriter writes into a fresh temporary file beside the target and
// renames it over the target on Commit. Until Commit succeeds the target is
// left exactly as it was; a writer destroyed without a successful Commit
// removes its temporary file.
//
// Use: Open, then Write any number of times, then Commit once.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Open creates the temporary file for |target_path| in the same directory
  // (so that the rename stays within one file system). Returns false when it
  // cannot be created, e.g. the directory is missing or not writable.
  // REQUIRES: not opened before.
  bool Open(const std::string& target_path);

  // Write appends |data|. Returns false on a write error; every later Write
  // and the Commit then fail as well.
  bool Write(std::string_view data);

  // Commit flushes and closes the temporary file and renames it over the
  // target. Returns false when any of these fails (disk full, the target is a
  // directory, ...); the temporary file is then removed and the target is
  // untouched.
  bool Commit();

 private:
  void Discard();

  std::string target_path_;
  std::string temp_path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_ATOMIC_FILE_H_
