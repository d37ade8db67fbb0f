// Reading keys and secrets whole.
#include "input/whole_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "brevimo/crypto.h"
#include "common/error_text.h"
#include "input/input_stream.h"
#include "input/wipe.h"
#include "system/file_identity.h"

namespace brevimo_tool {
namespace {

// Open opens |name| for reading, or names the reason in |error|.
InputStream Open(const std::string& name, std::string& error) {
  int error_number = 0;
  InputStream stream = OpenInputStream(name, error_number);
  if (!stream) error = name + ": " + ErrorText(error_number);
  return stream;
}

// ReadError names the failed read of |name| (for example a directory).
std::string ReadError(const std::string& name) {
  return name + ": " + ErrorText(errno != 0 ? errno : EIO);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& name, std::size_t limit,
                                         std::string& error,
                                         std::optional<FileIdentity>* identity) {
  InputStream stream = Open(name, error);
  if (!stream) return std::nullopt;
  if (identity != nullptr) *identity = IdentityOfStream(stream.get());
  std::string contents;
  // Small files are keys and secrets: room for all of it at once, so that
  // no copy is left behind in memory freed by a reallocation.
  if (limit <= kSecretFileLimit) contents.reserve(limit);
  char chunk[4096];
  errno = 0;
  bool too_large = false;
  for (;;) {
    const std::size_t count = std::fread(chunk, 1, sizeof(chunk), stream.get());
    if (count > limit - contents.size()) {
      too_large = true;
      break;
    }
    contents.append(chunk, count);
    if (count < sizeof(chunk)) break;
  }
  brevimo::crypto::secure_wipe(chunk, sizeof(chunk));
  if (too_large || std::ferror(stream.get()) != 0) {
    error =
        too_large ? name + ": larger than " + std::to_string(limit) + " bytes" : ReadError(name);
    Wipe(contents);
    return std::nullopt;
  }
  return contents;
}

std::optional<std::string> ReadSecretFile(const std::string& name, std::string& error,
                                          std::optional<FileIdentity>* identity) {
  std::optional<std::string> text = ReadWholeFile(name, kSecretFileLimit, error, identity);
  if (!text) return std::nullopt;
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!text->empty() && text->back() == '\r') text->pop_back();
  if (text->empty()) {
    error = name + ": the secret is empty";
    return std::nullopt;
  }
  return text;
}

}  // namespace brevimo_tool
