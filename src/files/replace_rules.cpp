#include "files/replace_rules.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace brevimo_files {
namespace {

namespace fs = std::filesystem;

// More links than this in a chain is taken as a loop, as the system does.
constexpr int kMaxSymbolicLinks = 40;

std::string FolderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? "." : parent.string();
}

}  // namespace

Refusal JudgeEntry(const EntryStatus& entry, const FolderStatus& folder, long long runner) {
  if (entry.kind == EntryKind::kMissing) return Refusal::kNone;
  if (entry.kind == EntryKind::kOther) return Refusal::kNotRegularFile;
  const bool shared = folder.sticky && folder.world_writable;
  const bool trusted = entry.owner == runner || entry.owner == folder.owner;
  if (!shared || trusted) return Refusal::kNone;
  return entry.kind == EntryKind::kSymbolicLink ? Refusal::kOthersLink : Refusal::kOthersFile;
}

const char* RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone:
      return "allowed";
    case Refusal::kOthersLink:
      return "refused: another user's symbolic link in a sticky world-writable folder is never "
             "followed or replaced";
    case Refusal::kOthersFile:
      return "refused: another user's file in a sticky world-writable folder is never replaced";
    case Refusal::kNotRegularFile:
      return "not a regular file; only a regular file is replaced";
  }
  return "refused";
}

Target ResolveTarget(const std::string& path, bool follow_links) {
  Target target;
  const long long runner = RunningUser();
  fs::path current = path;
  for (int hops = 0; hops <= kMaxSymbolicLinks; ++hops) {
    target.path = current.string();
    errno = 0;
    const std::optional<EntryStatus> entry = StatusOfEntry(target.path);
    if (!entry) {
      target.error_number = errno != 0 ? errno : EIO;
      return target;
    }
    target.entry = *entry;
    errno = 0;
    const std::optional<FolderStatus> folder = StatusOfFolder(FolderOf(current));
    if (!folder) {
      target.error_number = errno != 0 ? errno : EIO;
      return target;
    }
    target.refusal = JudgeEntry(*entry, *folder, runner);
    if (target.refusal != Refusal::kNone) return target;
    if (!follow_links || entry->kind != EntryKind::kSymbolicLink) return target;
    std::error_code error;
    const fs::path next = fs::read_symlink(current, error);
    if (error) {
      target.error_number = error.value();
      return target;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  target.error_number = ELOOP;
  return target;
}

}  // namespace brevimo_files
