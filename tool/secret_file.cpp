// Secret files: created new with mode 0600, replaced only on request and in
// one step, removed again when the run fails.
#include "secret_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "platform.h"

namespace brevimo_tool {
namespace {

std::string Reason(int error_number) {
  return std::generic_category().message(error_number != 0 ? error_number : EIO);
}

// TemporaryName returns a name beside |path| (in the same directory, so that
// moving it over |path| is one step) that no one is likely to use.
std::string TemporaryName(const std::string& path, std::random_device& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = path + ".tmp-";
  for (unsigned word = random(), i = 0; i < 8; ++i, word >>= 4) name += kDigits[word & 15u];
  return name;
}

}  // namespace

SecretFiles::SecretFiles(bool replace) : replace_(replace) {}

SecretFiles::~SecretFiles() {
  if (!kept_) RemoveAll();
}

SecretFiles::Entry* SecretFiles::Find(const std::string& path) {
  for (Entry& entry : entries_) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

bool SecretFiles::Reserve(const std::string& path, std::string& error) {
  if (Find(path) != nullptr) {
    error = path + ": named twice";
    return false;
  }
  Entry entry;
  entry.path = path;
  if (!replace_) {
    errno = 0;
    entry.file = CreateNewFile(path);
    if (entry.file == nullptr) {
      error = path + ": " + Reason(errno) +
              (errno == EEXIST ? " (--force replaces a file or a link)" : "");
      return false;
    }
    entry.written = path;
    entries_.push_back(entry);
    return true;
  }

  errno = 0;
  const std::optional<PathKind> kind = KindOfPath(path);
  if (!kind) {
    error = path + ": " + Reason(errno);
    return false;
  }
  if (*kind == PathKind::kOther) {
    error = path + ": not a regular file; --force replaces only files and symbolic links";
    return false;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16 && entry.file == nullptr; ++attempt) {
    entry.written = TemporaryName(path, random);
    errno = 0;
    entry.file = CreateNewFile(entry.written);
    if (entry.file == nullptr && errno != EEXIST) break;
  }
  if (entry.file == nullptr) {
    error = entry.written + ": " + Reason(errno);
    return false;
  }
  entries_.push_back(entry);
  return true;
}

bool SecretFiles::Write(const std::string& path, std::string_view bytes, std::string& error) {
  Entry* entry = Find(path);
  if (entry == nullptr || entry->file == nullptr) {
    error = path + ": not reserved for writing";
    return false;
  }
  errno = 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), entry->file) == bytes.size() &&
            SyncFile(entry->file);
  int error_number = errno;
  // The last data may only fail to reach the disk here.
  if (std::fclose(entry->file) != 0 && ok) {
    ok = false;
    error_number = errno;
  }
  entry->file = nullptr;
  if (!ok) error = path + ": " + Reason(error_number);
  return ok;
}

bool SecretFiles::Keep(std::string& error) {
  for (Entry& entry : entries_) {
    if (entry.file != nullptr) {
      error = entry.path + ": reserved but never written";
      RemoveAll();
      return false;
    }
    if (entry.written == entry.path) continue;
    errno = 0;
    if (!MoveReplacing(entry.written, entry.path)) {
      error = entry.path + ": " + Reason(errno);
      RemoveAll();
      return false;
    }
    entry.moved = true;
  }
  kept_ = true;
  return true;
}

void SecretFiles::RemoveAll() {
  for (Entry& entry : entries_) {
    if (entry.file != nullptr) std::fclose(entry.file);
    entry.file = nullptr;
    // Only what this run created: the file itself, or the temporary file
    // wherever it is now.
    RemoveFile(entry.moved ? entry.path : entry.written);
  }
  entries_.clear();
}

}  // namespace brevimo_tool
