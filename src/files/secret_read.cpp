// Reads for secrets, over the platform's ReadableFile.
#include "files/secret_read.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "brevimo/crypto.h"
#include "files/file_error.h"
#include "files/native_file.h"

namespace brevimo_files {
namespace {

// Wipe clears every byte |bytes| holds, its spare room included, and
// empties it.
void Wipe(std::string& bytes) {
  bytes.resize(bytes.capacity());  // never reallocates; makes the spare bytes ours to write
  brevimo::crypto::secure_wipe(bytes.data(), bytes.size());
  bytes.clear();
}

// ReadWhole reads |file| to its end into one buffer of |max_bytes| and one
// byte more, the byte that tells a file too large.
Result<Secret> ReadWhole(ReadableFile& file, std::size_t max_bytes) {
  std::string bytes(max_bytes + 1, '\0');
  std::size_t size = 0;
  std::error_code error;
  while (size < bytes.size()) {
    const Result<std::size_t> count = file.Read(bytes.data() + size, bytes.size() - size);
    if (!count) {
      error = count.error();
      break;
    }
    if (*count == 0) break;
    size += *count;
  }
  if (!error && size > max_bytes) error = FileError::kTooLarge;
  if (error) {
    Wipe(bytes);
    return error;
  }
  // Shrinking keeps the buffer: what lies past the end is wiped with it.
  bytes.resize(size);
  return Secret(std::move(bytes), file.Identity());
}

}  // namespace

Secret::Secret(std::string bytes, std::optional<FileIdentity> identity)
    : bytes_(std::move(bytes)), identity_(identity) {}

Secret::~Secret() { Wipe(bytes_); }

Secret::Secret(Secret&& other) noexcept
    : bytes_(std::move(other.bytes_)), identity_(other.identity_) {
  Wipe(other.bytes_);  // a short string's bytes stay in the object moved from
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    Wipe(bytes_);
    bytes_ = std::move(other.bytes_);
    Wipe(other.bytes_);
    identity_ = other.identity_;
  }
  return *this;
}

std::string Secret::TakeBytes() {
  std::string taken = std::move(bytes_);
  Wipe(bytes_);
  return taken;
}

Result<Secret> ReadSecret(const std::string& path, std::size_t max_bytes) {
  ReadableFile file;
  if (const std::error_code error = file.Open(path)) return error;
  return ReadWhole(file, max_bytes);
}

Result<Secret> ReadSecretFromStandardInput(std::size_t max_bytes) {
  ReadableFile file;
  file.OpenStandardInput();
  return ReadWhole(file, max_bytes);
}

}  // namespace brevimo_files
