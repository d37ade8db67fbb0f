#include "files/file_group.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

#include "brevimo/crypto.h"
#include "pending_files.h"

namespace brevimo_files {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 16;
constexpr std::size_t kSuffixBytes = 8;

// RandomSuffix writes |tag| and 16 hexadecimal digits from the system's
// random source to |suffix|, so that no one can guess a temporary name in
// advance; false when the source fails.
bool RandomSuffix(const char* tag, std::string& suffix) {
  std::uint8_t bytes[kSuffixBytes];
  if (!brevimo::crypto::fill_random(bytes, sizeof bytes)) return false;
  suffix = tag;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t byte : bytes) {
    suffix += kDigits[byte >> 4U];
    suffix += kDigits[byte & 15U];
  }
  return true;
}

// FolderKey names |folder| by its identity where folders have one (device
// and inode: a bind mount or a link shows one folder under two paths), else
// by its resolved path.
std::string FolderKey(const Folder& folder) {
  if (const std::optional<FolderStatus> status = folder.Status()) {
    if (status->has_identity) {
      return std::to_string(status->device) + ":" + std::to_string(status->inode) + "/";
    }
  }
  std::error_code error;
  const fs::path resolved =
      fs::weakly_canonical(fs::absolute(fs::u8path(folder.text()), error), error);
  return resolved.u8string() + "/";
}

bool SameEntry(const EntryStatus& a, const EntryStatus& b) {
  return a.has_identity && b.has_identity && a.kind != EntryKind::kMissing &&
         b.kind != EntryKind::kMissing && a.device == b.device && a.inode == b.inode;
}

// Unchanged tells whether |now| is still the entry the rules judged: the
// same kind, and for an entry the same device, inode and owner.
bool Unchanged(const EntryStatus& judged, const EntryStatus& now) {
  if (judged.kind != now.kind) return false;
  if (judged.kind == EntryKind::kMissing || !judged.has_identity) return true;
  return now.has_identity && judged.device == now.device && judged.inode == now.inode &&
         judged.owner == now.owner;
}

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

std::string Problem::Reason() const {
  if (!detail.empty()) return detail;
  if (refusal != Refusal::kNone) return RefusalText(refusal);
  return std::generic_category().message(error_number != 0 ? error_number : EIO);
}

std::string Problem::Text() const {
  std::string text = path + ": " + Reason();
  for (const KeptFile& file : kept) {
    text += "; the earlier " + file.name + " could not be put back and is kept whole as " +
            file.kept_as + ": rename it to " + file.name + " to restore it";
  }
  return text;
}

ReadOutcome CommittedFile::Read(std::size_t max_bytes, std::string* contents, bool* changed) const {
  if (!folder_.is_open()) return ReadOutcome::kCannotOpen;
  return folder_.ReadRegularFile(name_, max_bytes, contents,
                                 identity_.has_identity ? &identity_ : nullptr, changed);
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
  Target target = ResolveTarget(path, options_.follow_links);
  if (!target.ok()) {
    if (target.refusal != Refusal::kNone) problem.path = target.path;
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
  entry.leaf = target.name;
  entry.key = FolderKey(target.folder) + target.name;
  entry.status = target.entry;
  entry.folder = std::move(target.folder);
  for (const Entry& earlier : entries_) {
    if (earlier.key == entry.key || SameEntry(earlier.status, entry.status)) {
      problem.detail = "names the same file as " + earlier.name;
      return false;
    }
  }
  // The handlers come before the first temporary file, and each file's
  // name is in the register before the file exists.
  InstallPendingFileHandlers();
  for (int attempt = 0;; ++attempt) {
    std::string suffix;
    if (!RandomSuffix(".tmp-", suffix)) {
      problem.detail = "the system's random source failed";
      return false;
    }
    entry.temp = entry.leaf + suffix;
    bool created = false;
    int error = 0;
    {
      const EndingSignalsHeld held;
      entry.temp_slot = RegisterPendingFile(entry.folder, entry.temp);
      errno = 0;
      created = entry.file.CreateExclusiveIn(entry.folder, entry.temp);
      error = ErrnoOr(EIO);
      if (!created) ForgetPendingFile(std::exchange(entry.temp_slot, -1));
    }
    if (created) break;
    if (error != EEXIST || attempt + 1 == kNameAttempts) {
      problem.error_number = error;
      return false;
    }
  }
  if (const std::optional<EntryStatus> identity = entry.file.Identity()) entry.identity = *identity;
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

bool FileGroup::LockFolders(Problem& problem) {
  // One lock per folder, however many names it holds (a second descriptor
  // of the same folder would wait for the first), taken in one order, so
  // that two groups never wait for each other.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, Folder*, const Entry*>> folders;
  for (Entry& entry : entries_) {
    const std::optional<FolderStatus> status = entry.folder.Status();
    if (!status || !status->has_identity) continue;
    folders.emplace_back(status->device, status->inode, &entry.folder, &entry);
  }
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i > 0 && std::get<0>(folders[i]) == std::get<0>(folders[i - 1]) &&
        std::get<1>(folders[i]) == std::get<1>(folders[i - 1])) {
      continue;
    }
    Folder* folder = std::get<2>(folders[i]);
    switch (folder->Lock(options_.lock_wait_milliseconds)) {
      case LockOutcome::kLocked:
        locked_.push_back(folder);
        break;
      case LockOutcome::kUnsupported:
        break;  // a file system without locks: as before them
      case LockOutcome::kBusy:
        problem.path = std::get<3>(folders[i])->name;
        problem.error_number = EWOULDBLOCK;
        problem.detail =
            "another program is writing in its folder; nothing was replaced (try again)";
        return false;
    }
  }
  return true;
}

void FileGroup::UnlockFolders() {
  for (Folder* folder : locked_) folder->Unlock();
  locked_.clear();
}

bool FileGroup::JudgeAgain(Problem& problem) {
  for (const Entry& entry : entries_) {
    problem.path = entry.name;
    errno = 0;
    const std::optional<EntryStatus> now = entry.folder.StatusOf(entry.leaf);
    if (!now) {
      problem.error_number = ErrnoOr(EIO);
      return false;
    }
    if (!Unchanged(entry.status, *now)) {
      problem.changed = true;
      if (entry.status.kind == EntryKind::kMissing) {
        problem.error_number = EEXIST;
        if (options_.replace_existing) {
          problem.detail =
              "something appeared at the name after it was checked; it was left as "
              "it is";
        }
      } else {
        problem.detail =
            "changed after it was checked (another program wrote it meanwhile); it "
            "was left as it is";
      }
      return false;
    }
    // The temporary file must still be this group's own.
    const std::optional<EntryStatus> temp = entry.folder.StatusOf(entry.temp);
    if (entry.identity.has_identity &&
        (!temp || temp->kind != EntryKind::kRegularFile || !SameEntry(*temp, entry.identity))) {
      problem.detail = "its temporary file " + entry.temp + " was replaced by another program";
      return false;
    }
  }
  problem = Problem{};
  return true;
}

// Failed names |entry| in |problem| with the system's reason for the step
// that just failed, and tells the commit to stop.
bool FileGroup::Failed(const Entry& entry, Problem& problem) {
  problem.path = entry.name;
  problem.error_number = ErrnoOr(EIO);
  return false;
}

bool FileGroup::SyncNewFiles(Problem& problem) {
  // Without the first sync a power cut after the move can leave an empty or
  // missing file on common file systems, where the old one was whole. The
  // file is its writer's alone until then; it takes the replaced file's
  // owner and mode (as judged) only once the data is on the disk, and those
  // reach the disk before the move as well. A new name's file stays its
  // owner's alone until it is at its name.
  for (Entry& entry : entries_) {
    errno = 0;
    if (!entry.file.Sync()) return Failed(entry, problem);
    if (options_.keep_attributes) {
      // (Windows gives the file its folder's ACL, and moves only a closed
      // file.)
      entry.mode_after_move = kKeepsOwnerAndMode && entry.status.kind != EntryKind::kRegularFile;
      if (!entry.mode_after_move &&
          (!entry.file.TakeAttributes(entry.status) || !entry.file.SyncAttributes())) {
        return Failed(entry, problem);
      }
    }
    if (!entry.mode_after_move && !entry.file.Close()) return Failed(entry, problem);
  }
  return true;
}

bool FileGroup::KeepEarlierFiles(Problem& problem) {
  // One file alone has nothing to put back once it is moved.
  if (entries_.size() <= 1) return true;
  for (Entry& entry : entries_) {
    if (entry.status.kind == EntryKind::kMissing) continue;
    for (int attempt = 0; entry.old.empty(); ++attempt) {
      std::string suffix;
      if (!RandomSuffix(".old-", suffix)) return Failed(entry, problem);
      const std::string old = entry.leaf + suffix;
      errno = 0;
      if (entry.folder.AddName(entry.leaf, old)) {
        entry.old = old;
      } else if (errno != EEXIST || attempt + 1 == kNameAttempts) {
        return Failed(entry, problem);
      }
    }
  }
  return true;
}

bool FileGroup::MoveIntoPlace(Problem& problem) {
  for (Entry& entry : entries_) {
    errno = 0;
    const bool moved = entry.status.kind == EntryKind::kMissing
                           ? entry.folder.MoveToFreeName(entry.temp, entry.leaf)
                           : entry.folder.MoveOver(entry.temp, entry.leaf);
    if (!moved) {
      if (errno == EEXIST) problem.changed = true;
      if (errno == EEXIST && options_.replace_existing) {
        problem.detail =
            "something appeared at the name after it was checked; it was left "
            "as it is";
      }
      return Failed(entry, problem);
    }
    entry.placed = true;
    ForgetPendingFile(std::exchange(entry.temp_slot, -1));
    entry.temp.clear();
  }
  for (Entry& entry : entries_) {
    if (!entry.mode_after_move) continue;
    errno = 0;
    if (!entry.file.SetNewFileMode() || !entry.file.SyncAttributes() || !entry.file.Close()) {
      return Failed(entry, problem);
    }
  }
  return true;
}

CommitOutcome FileGroup::SyncFolders(Problem& problem) {
  // The files are already in place when this fails, but their survival of
  // a power cut is not assured.
  std::vector<std::string> synced;
  for (Entry& entry : entries_) {
    const std::string key = FolderKey(entry.folder);
    if (std::find(synced.begin(), synced.end(), key) != synced.end()) continue;
    synced.push_back(key);
    errno = 0;
    if (!entry.folder.Sync()) {
      Failed(entry, problem);
      return CommitOutcome::kNotDurable;
    }
  }
  return CommitOutcome::kDone;
}

void FileGroup::DropKeptNames() {
  // A name that stays is a second copy of an earlier file, which its owner
  // is told about.
  for (Entry& entry : entries_) {
    if (entry.old.empty()) continue;
    errno = 0;
    if (!entry.folder.Remove(entry.old)) {
      warnings_.push_back(entry.folder.Child(entry.old) + ": the earlier " + entry.target +
                          " is still there under this name, which could not be removed (" +
                          std::generic_category().message(ErrnoOr(EIO)) + "); remove it");
    }
    entry.old.clear();
  }
}

CommitOutcome FileGroup::Fail(Problem& problem) {
  Undo(problem);
  RemoveLeftovers();
  UnlockFolders();
  return CommitOutcome::kFailed;
}

CommitOutcome FileGroup::Commit(Problem& problem) {
  problem = Problem{};
  if (committed_) {
    problem.error_number = EINVAL;
    return CommitOutcome::kFailed;
  }
  if (!SyncNewFiles(problem)) return Fail(problem);
  // From here to the last sync no other run of either program changes a
  // name in these folders, and every name must hold what was judged.
  if (!LockFolders(problem) || !JudgeAgain(problem)) return Fail(problem);

  const EndingSignalsHeld held;
  // A failure up to the last move puts every name back.
  if (!KeepEarlierFiles(problem) || !MoveIntoPlace(problem)) return Fail(problem);
  committed_ = true;
  // The new names must reach the disk too; the kept names go last.
  const CommitOutcome outcome = SyncFolders(problem);
  DropKeptNames();
  UnlockFolders();
  return outcome;
}

void FileGroup::Undo(Problem& problem) {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (!entry->placed) continue;
    if (!entry->old.empty()) {
      if (entry->folder.MoveBack(entry->old, entry->leaf)) {
        entry->old.clear();
      } else {
        // The earlier file stays whole under its kept name, the only copy
        // there is now: never removed, and named to the user.
        entry->old_needed = true;
        problem.kept.push_back({entry->target, entry->folder.Child(entry->old)});
      }
    } else if (entry->status.kind == EntryKind::kMissing) {
      // Nothing was there before: the new file goes, if it is still there.
      const std::optional<EntryStatus> now = entry->folder.StatusOf(entry->leaf);
      if (now && (!entry->identity.has_identity || SameEntry(*now, entry->identity))) {
        entry->folder.Remove(entry->leaf);
      }
    }
    entry->placed = false;
  }
}

void FileGroup::RemoveLeftovers() {
  for (Entry& entry : entries_) {
    entry.file = WritableFile();
    if (!entry.temp.empty()) entry.folder.Remove(entry.temp);
    ForgetPendingFile(std::exchange(entry.temp_slot, -1));
    entry.temp.clear();
    // A kept name that holds an earlier file still at its name is only a
    // second name; one that a failed undo left holds the only copy.
    if (!entry.old.empty() && !entry.old_needed) entry.folder.Remove(entry.old);
    if (!entry.old_needed) entry.old.clear();
  }
}

std::optional<CommittedFile> FileGroup::TakeCommitted(const std::string& path) {
  Entry* entry = Find(path);
  if (!committed_ || entry == nullptr || !entry->folder.is_open()) return std::nullopt;
  CommittedFile file;
  file.folder_ = std::move(entry->folder);
  file.name_ = entry->leaf;
  file.path_ = entry->name;
  file.identity_ = entry->identity;
  return file;
}

}  // namespace brevimo_files
