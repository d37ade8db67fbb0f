// Which file a name or an open stream is: the device and the file number
// (inode) on POSIX, the volume and the file index on Windows. Two names,
// or a name and an open file, are one file when these agree, whatever
// links or hard links lead to it.
#ifndef BREVIMO_TOOL_SYSTEM_FILE_IDENTITY_H_
#define BREVIMO_TOOL_SYSTEM_FILE_IDENTITY_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace brevimo_tool {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && file == other.file;
  }
};

// IdentityOfStream returns the identity of the file open in |stream|, or
// nothing where it cannot be told.
std::optional<FileIdentity> IdentityOfStream(std::FILE* stream);

// IdentityOfName returns the identity of the file |utf8_name| names,
// following symbolic links, or nothing when it names none (or it cannot be
// told).
std::optional<FileIdentity> IdentityOfName(const std::string& utf8_name);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_FILE_IDENTITY_H_
