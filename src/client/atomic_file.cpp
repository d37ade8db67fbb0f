#include "client/atomic_file.h"

#include <filesystem>
#include <system_error>

#include "client/clock.h"

namespace Veltaro {
namespace {

namespace fs = std::filesystem;

// More links than this in a chain is taken as a loop, as the system does.
constexpr int kMaxSymbolicLinks = 40;

// FileBehindLinks follows |path| through any chain of symbolic links to the
// file they name, which need not exist yet. Returns "" for a loop.
std::string FileBehindLinks(const std::string& path) {
  fs::path current = path;
  for (int hops = 0; hops <= kMaxSymbolicLinks; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) return current.string();
    const fs::path target = fs::read_symlink(current, error);
    if (error) return "";
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return "";
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const std::string& target_path) {
  if (file_.is_open() || !temp_path_.empty() || failed_) return false;
  replaced_path_ = FileBehindLinks(target_path);
  if (replaced_path_.empty()) return false;
  // A name of its own per writer, created exclusively, so an unrelated file
  // that happens to carry the name is never truncated.
  const std::string temp_path = replaced_path_ + NanosecondId(".tmp_");
  if (!file_.CreateExclusive(temp_path)) return false;
  temp_path_ = temp_path;
  return true;
}

bool AtomicFileWriter::Write(std::string_view data) {
  if (!file_.is_open() || failed_) return false;
  if (!file_.Write(data)) failed_ = true;
  return !failed_;
}

bool AtomicFileWriter::Commit() {
  // Without the first sync a power cut after the move can leave an empty or
  // missing file on common file systems, where the old one was whole. The
  // file is its writer's alone until then; it takes the replaced file's
  // owner and mode only once the data is on the disk. Those must reach the
  // disk before the move as well: a file system that does not keep metadata
  // changes in order could otherwise come back from a power cut with the
  // new backup in place but private to the writer, its owner locked out.
  if (!file_.is_open() || failed_ || !file_.Sync() || !file_.TakeAttributesOf(replaced_path_) ||
      !file_.SyncAttributes() || !file_.Close() ||
      !native_file::MoveOver(temp_path_, replaced_path_)) {
    Discard();
    return false;
  }
  temp_path_.clear();
  // The new name must reach the disk too. The file is already in place
  // when this fails, but its survival of a power cut is not assured, so
  // the commit reports the failure.
  return native_file::SyncDirectoryOf(replaced_path_);
}

void AtomicFileWriter::Discard() {
  file_ = native_file::WritableFile();
  if (!temp_path_.empty()) {
    native_file::RemoveFile(temp_path_);
    temp_path_.clear();
  }
  failed_ = true;
}

}  // namespace Veltaro
