#include "client/atomic_file.h"

#include <filesystem>
#include <system_error>

#include "client/clock.h"

namespace Veltaro {

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const std::string& target_path) {
  if (file_ != nullptr || !temp_path_.empty()) return false;
  target_path_ = target_path;
  // A name of its own per writer; "x" (exclusive create, C11) makes sure an
  // unrelated file that happens to carry the name is never truncated.
  // Binary mode keeps every line end a single line feed on every platform.
  const std::string temp_path = target_path + NanosecondId(".tmp_");
  file_ = std::fopen(temp_path.c_str(), "wbx");
  if (file_ == nullptr) return false;
  temp_path_ = temp_path;
  return true;
}

bool AtomicFileWriter::Write(std::string_view data) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) failed_ = true;
  return !failed_;
}

bool AtomicFileWriter::Commit() {
  if (file_ == nullptr || failed_) {
    Discard();
    return false;
  }
  // Buffered bytes reach the disk only here, so a full disk often shows up
  // first at the flush or the close rather than at the write.
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    Discard();
    return false;
  }
  // std::filesystem::rename replaces an existing target (in one step on
  // POSIX), where std::rename may refuse to on some platforms.
  std::error_code error;
  std::filesystem::rename(temp_path_, target_path_, error);
  if (error) {
    Discard();
    return false;
  }
  temp_path_.clear();
  return true;
}

void AtomicFileWriter::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_path_.empty()) {
    std::remove(temp_path_.c_str());
    temp_path_.clear();
  }
  failed_ = true;
}

}  // namespace Veltaro
