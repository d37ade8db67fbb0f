// Small files read whole: keys and secrets.
#ifndef BREVIMO_TOOL_INPUT_WHOLE_FILE_H_
#define BREVIMO_TOOL_INPUT_WHOLE_FILE_H_

#include <cstddef>
#include <optional>
#include <string>

#include "tool/system/file_identity.h"

namespace brevimo_tool {

// Secrets, keys and lines are small; anything larger is a mistake (a wrong
// file), refused before it fills memory.
inline constexpr std::size_t kSecretFileLimit = std::size_t{64} << 10;

// ReadWholeFile returns the bytes of |name| ("-": standard input), read as
// a secret by the file layer (files/secret_read.h): a regular file, or a
// FIFO, pipe or terminal read to its end. Fails, with |error| set to
// "<name>: <reason>", when the file cannot be read or holds more than
// |limit| bytes (small: that much is set aside at once). The caller wipes
// the result when done with it (input/wipe.h); no other copy is left. When
// |identity| is not null it receives the identity of the file read, where
// it can be told (standard input's too: it may be a file).
std::optional<std::string> ReadWholeFile(const std::string& name, std::size_t limit,
                                         std::string& error,
                                         std::optional<FileIdentity>* identity = nullptr);

// ReadSecretFile returns a secret file's text with one trailing line end
// ("\n" or "\r\n") removed. Fails like ReadWholeFile, and on an empty secret.
std::optional<std::string> ReadSecretFile(const std::string& name, std::string& error,
                                          std::optional<FileIdentity>* identity = nullptr);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_WHOLE_FILE_H_
