// Reads for secrets: a key, a one-time-code secret or a stored password,
// read whole from the file its user names. Unlike the reads of
// native_file.h, which take a regular file only and never wait, these take
// a FIFO, a pipe or a terminal too (a secret handed over by another
// program, or typed), and wait for its writer as any reader does. The bytes
// go straight into one buffer sized for the limit, so that no reallocation
// and no stream buffer leaves a copy behind, and the buffer is wiped when
// it ends.
#ifndef BREVIMO_FILES_SECRET_READ_H_
#define BREVIMO_FILES_SECRET_READ_H_

#include <cstddef>
#include <optional>
#include <string>

#include "files/file_error.h"
#include "files/native_file.h"

namespace brevimo_files {

// Secret is what a read for secrets read: the bytes, and which file held
// them, where that can be told (a pipe or a terminal has no such identity).
// Its bytes are wiped when it ends; a caller that takes them out (TakeBytes)
// wipes them itself.
class Secret {
 public:
  Secret(std::string bytes, std::optional<FileIdentity> identity);
  ~Secret();
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  const std::string& bytes() const { return bytes_; }

  // TakeBytes hands the bytes over, leaving none here.
  std::string TakeBytes();

  const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  std::string bytes_;
  std::optional<FileIdentity> identity_;
};

// ReadSecret reads the whole of the file |path|: a regular file, or a
// stream (a FIFO, a pipe, a terminal), read to its end. Fails with the
// system's error (ENOENT, EACCES, EISDIR for a folder...), or with
// FileError::kTooLarge past |max_bytes| (small: that much is set aside at
// once), the bytes read so far wiped.
Result<Secret> ReadSecret(const std::string& path, std::size_t max_bytes);

// ReadSecretFromStandardInput is ReadSecret for standard input, read
// through its descriptor, never through the C library's buffer of it.
Result<Secret> ReadSecretFromStandardInput(std::size_t max_bytes);

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_SECRET_READ_H_
