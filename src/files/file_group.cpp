#include "files/file_group.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "pending_files.h"

namespace brevimo_files {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 16;

// RandomSuffix returns |tag| and 16 hexadecimal digits that no one is likely
// to have used.
std::string RandomSuffix(const char* tag) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string suffix = tag;
  for (int word = 0; word < 2; ++word) {
    unsigned bits = random();
    for (int i = 0; i < 8; ++i, bits >>= 4U) suffix += kDigits[bits & 15U];
  }
  return suffix;
}

// ResolvedKey returns |path| with its folder resolved (links, "." and ".."),
// its last component as it is: two names with the same key are one entry.
std::string ResolvedKey(const std::string& path) {
  const fs::path name = path;
  std::error_code error;
  fs::path folder = name.parent_path();
  if (folder.empty()) folder = ".";
  const fs::path resolved = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return fs::absolute(name, error).lexically_normal().string();
  return (resolved / name.filename()).string();
}

bool SameEntry(const EntryStatus& a, const EntryStatus& b) {
  return a.has_identity && b.has_identity && a.kind != EntryKind::kMissing &&
         b.kind != EntryKind::kMissing && a.device == b.device && a.inode == b.inode;
}

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

std::string Problem::Text() const {
  std::string reason;
  if (!detail.empty()) {
    reason = detail;
  } else if (refusal != Refusal::kNone) {
    reason = RefusalText(refusal);
  } else {
    reason = std::generic_category().message(error_number != 0 ? error_number : EIO);
  }
  return path + ": " + reason;
}

FileGroup::FileGroup(GroupOptions options) : options_(options) {}

FileGroup::~FileGroup() {
  if (!committed_) RemoveLeftovers();
}

FileGroup::Entry* FileGroup::Find(const std::string& name) {
  for (Entry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool FileGroup::Add(const std::string& path, Problem& problem) {
  problem = Problem{};
  problem.path = path;
  if (committed_) {
    problem.error_number = EINVAL;
    return false;
  }
  const Target target = ResolveTarget(path, options_.follow_links);
  if (!target.ok()) {
    problem.refusal = target.refusal;
    problem.error_number = target.error_number;
    return false;
  }
  if (!options_.replace_existing && target.entry.kind != EntryKind::kMissing) {
    problem.error_number = EEXIST;
    return false;
  }
  Entry entry;
  entry.name = path;
  entry.target = target.path;
  entry.key = ResolvedKey(target.path);
  entry.status = target.entry;
  for (const Entry& earlier : entries_) {
    if (earlier.key == entry.key || SameEntry(earlier.status, entry.status)) {
      problem.detail = "names the same file as " + earlier.name;
      return false;
    }
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    entry.temp = entry.target + RandomSuffix(".tmp-");
    errno = 0;
    if (entry.file.CreateExclusive(entry.temp)) break;
    if (errno != EEXIST || attempt + 1 == kNameAttempts) {
      problem.error_number = ErrnoOr(EIO);
      return false;
    }
  }
  entry.temp_slot = RegisterPendingFile(entry.temp);
  entries_.push_back(std::move(entry));
  return true;
}

bool FileGroup::Write(const std::string& path, std::string_view data, Problem& problem) {
  problem = Problem{};
  problem.path = path;
  Entry* entry = Find(path);
  if (entry == nullptr || !entry->file.is_open()) {
    problem.error_number = EBADF;
    return false;
  }
  errno = 0;
  if (entry->file.Write(data)) return true;
  problem.error_number = ErrnoOr(EIO);
  return false;
}

CommitOutcome FileGroup::Commit(Problem& problem) {
  problem = Problem{};
  if (committed_) {
    problem.error_number = EINVAL;
    return CommitOutcome::kFailed;
  }
  const auto fail = [&](const Entry& entry) {
    problem.path = entry.name;
    problem.error_number = ErrnoOr(EIO);
    Undo();
    RemoveLeftovers();
    return CommitOutcome::kFailed;
  };

  // Without the first sync a power cut after the move can leave an empty or
  // missing file on common file systems, where the old one was whole. The
  // file is its writer's alone until then; it takes the replaced file's
  // owner and mode only once the data is on the disk, and those reach the
  // disk before the move as well.
  for (Entry& entry : entries_) {
    errno = 0;
    if (!entry.file.Sync()) return fail(entry);
    if (options_.keep_attributes &&
        (!entry.file.TakeAttributesOf(entry.target) || !entry.file.SyncAttributes())) {
      return fail(entry);
    }
    if (!entry.file.Close()) return fail(entry);
  }

  // Several files: each name about to be replaced keeps its file under a
  // second name, so that a later failure can put it back.
  if (entries_.size() > 1) {
    for (Entry& entry : entries_) {
      if (entry.status.kind == EntryKind::kMissing) continue;
      for (int attempt = 0; attempt < kNameAttempts && entry.old.empty(); ++attempt) {
        const std::string old = entry.target + RandomSuffix(".old-");
        errno = 0;
        if (AddName(entry.target, old)) {
          entry.old = old;
          entry.old_slot = RegisterPendingFile(old);
        } else if (errno != EEXIST || attempt + 1 == kNameAttempts) {
          return fail(entry);
        }
      }
    }
  }

  for (Entry& entry : entries_) {
    errno = 0;
    const bool moved = options_.replace_existing ? MoveOver(entry.temp, entry.target)
                                                 : MoveToFreeName(entry.temp, entry.target);
    if (!moved) return fail(entry);
    entry.placed = true;
    ForgetPendingFile(std::exchange(entry.temp_slot, -1));
    entry.temp.clear();
  }
  committed_ = true;

  // The new names must reach the disk too. The files are already in place
  // when this fails, but their survival of a power cut is not assured.
  CommitOutcome outcome = CommitOutcome::kDone;
  for (Entry& entry : entries_) {
    errno = 0;
    if (outcome == CommitOutcome::kDone && !SyncDirectoryOf(entry.target)) {
      problem.path = entry.name;
      problem.error_number = ErrnoOr(EIO);
      outcome = CommitOutcome::kNotDurable;
    }
  }
  RemoveLeftovers();
  return outcome;
}

void FileGroup::Undo() {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (!entry->placed) continue;
    if (!entry->old.empty()) {
      if (MoveBack(entry->old, entry->target)) {
        ForgetPendingFile(std::exchange(entry->old_slot, -1));
        entry->old.clear();
      }
    } else {
      RemoveFile(entry->target);  // nothing was there before
    }
    entry->placed = false;
  }
}

void FileGroup::RemoveLeftovers() {
  for (Entry& entry : entries_) {
    entry.file = WritableFile();
    if (!entry.temp.empty()) RemoveFile(entry.temp);
    if (!entry.old.empty()) RemoveFile(entry.old);
    ForgetPendingFile(std::exchange(entry.temp_slot, -1));
    ForgetPendingFile(std::exchange(entry.old_slot, -1));
    entry.temp.clear();
    entry.old.clear();
  }
}

}  // namespace brevimo_files
