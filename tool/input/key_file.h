// The key of every --key-file (hmac-sha256, token new and verify): one rule,
// so that one file is one key to every command that takes it.
#ifndef BREVIMO_TOOL_INPUT_KEY_FILE_H_
#define BREVIMO_TOOL_INPUT_KEY_FILE_H_

#include <optional>
#include <string>

namespace brevimo_tool {

// ReadKeyFile returns the key in the file |name| ("-": standard input): its
// bytes exactly as stored, a line end at the end included, at most 64 KiB.
// Fails, with |error| set to "<name>: <reason>", when the file cannot be
// read, is too long, or is empty. The caller wipes the key (input/wipe.h).
std::optional<std::string> ReadKeyFile(const std::string& name, std::string& error);

// EndsWithLineEnd tells whether a key read by ReadKeyFile ends in "\n":
// such a key is not the text "$(cat FILE)" that a shell or openssl's
// -hmac would take from the file.
bool EndsWithLineEnd(const std::string& key);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_KEY_FILE_H_
