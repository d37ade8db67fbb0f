// Which file a name or an open stream is: the device and the file number
// (inode) on POSIX, the volume and the file index on Windows. Two names,
// or a name and an open file, are one file when these agree, whatever
// links or hard links lead to it.
#ifndef BREVIMO_TOOL_SYSTEM_FILE_IDENTITY_H_
#define BREVIMO_TOOL_SYSTEM_FILE_IDENTITY_H_

#include <optional>
#include <string>

#include "files/native_file.h"

namespace brevimo_tool {

// The file layer's, which the reads of secrets return.
using brevimo_files::FileIdentity;

// IdentityOfName returns the identity of the file |utf8_name| names,
// following symbolic links, or nothing when it names none (or it cannot be
// told).
std::optional<FileIdentity> IdentityOfName(const std::string& utf8_name);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_FILE_IDENTITY_H_
