// Reading a --key-file.
#include "tool/input/key_file.h"
#include "tool/input/whole_file.h"

#include <optional>
#include <string>

namespace brevimo_tool {

std::optional<std::string> ReadKeyFile(const std::string& name, std::string& error) {
  // Unlike ReadSecretFile, no line end is trimmed, so a final "\n" stays part of the key.
  std::optional<std::string> key = ReadWholeFile(name, kSecretFileLimit, error);
  if (!key) return std::nullopt;
  if (key->empty()) {
    error = name + ": the key is empty";
    return std::nullopt;
  }
  return key;
}

// Testing empty first keeps back() from being called on an empty key.
bool EndsWithLineEnd(const std::string& key) { return !key.empty() && key.back() == '\n'; }

}  // namespace brevimo_tool
