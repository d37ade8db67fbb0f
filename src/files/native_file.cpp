// The portable half of native_file.h: a WritableFile's ownership of its
// handle, and the steps that ask the test hook before the system. The calls
// themselves are in native_file_posix.cpp and native_file_windows.cpp.
#include "files/native_file.h"

#include <cerrno>
#include <utility>

#include "files/file_step.h"

namespace brevimo_files {

WritableFile::WritableFile(WritableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
  if (this != &other) {
    CloseNow();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

WritableFile::~WritableFile() { CloseNow(); }

bool WritableFile::is_open() const { return handle_ != -1; }

bool WritableFile::CreateExclusive(const std::string& path) {
  if (is_open()) return false;
  if (!StepAllowed(FileStep::kCreate)) return RefuseStep();
  return CreateNow(nullptr, path);
}

bool WritableFile::CreateExclusiveIn(const Folder& folder, const std::string& name) {
  if (is_open() || !folder.is_open()) return false;
  if (!StepAllowed(FileStep::kCreate)) return RefuseStep();
  return CreateNow(&folder, name);
}

bool WritableFile::Write(std::string_view data) {
  if (!is_open()) return false;
  if (!StepAllowed(FileStep::kWrite)) return RefuseStep();
  return WriteNow(data);
}

bool WritableFile::Sync() {
  if (!is_open()) return false;
  if (!StepAllowed(FileStep::kSyncData)) return RefuseStep();
  return SyncNow();
}

bool WritableFile::Close() {
  if (!is_open()) return true;
  const bool allowed = StepAllowed(FileStep::kClose);
  // The handle is released even when closing it reports an error, so it is
  // never closed a second time.
  const bool closed = ReleaseHandle(std::exchange(handle_, -1));
  if (!allowed) errno = EIO;
  return allowed && closed;
}

void WritableFile::CloseNow() {
  if (is_open()) ReleaseHandle(std::exchange(handle_, -1));
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      open_(std::exchange(other.open_, false)),
      locked_(std::exchange(other.locked_, false)),
      text_(std::move(other.text_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
    open_ = std::exchange(other.open_, false);
    locked_ = std::exchange(other.locked_, false);
    text_ = std::move(other.text_);
  }
  return *this;
}

Folder::~Folder() { Close(); }

bool Folder::is_open() const { return open_; }

std::string Folder::Child(const std::string& name) const {
  if (text_.empty() || text_ == ".") return name;
  const char last = text_.back();
  if (last == '/' || last == '\\') return text_ + name;
  return text_ + (kHoldsFolders ? "/" : "\\") + name;
}

}  // namespace brevimo_files
