/*
 * Resolves a path to an open folder and a last name that may be replaced, refusing links and files
 * in sticky world-writable folders that are owned by neither the running user nor the folder's
 * owner. ResolveTarget cuts the path with SplitLast, opens its folder through OpenFolder, then
 * judges the last entry with JudgeEntry. When links are followed and that entry is a link, it
 * reads the link and starts again from the link's folder. Where kHoldsFolders is set, OpenFolder
 * opens one component at a time and judges each link before following it; otherwise the system
 * resolves the folder path. One link counter runs through every pass, so a loop ends in ELOOP
 * after 40 links.
 */
#include "files/replace_rules.h"

#include <cerrno>
#include <deque>
#include <utility>

namespace brevimo_files {
namespace {

// More links than this in a walk is taken as a loop, as the system does.
constexpr int kMaxSymbolicLinks = 40;

// The backslash is a separator only where kHoldsFolders is false, the branch in which the system
// resolves the path.
bool IsSeparator(char c) { return c == '/' || (!kHoldsFolders && c == '\\'); }

// Split cuts |text| at its separators; empty parts ("a//b") are dropped.
std::deque<std::string> Split(const std::string& text) {
  std::deque<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (IsSeparator(c)) {
      // A moved-from string has an unspecified value, so the clear below is what starts the next
      // part empty.
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  // The text after the last separator, as in "a/b" giving "b", would otherwise be lost.
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

bool IsAbsolute(const std::string& text) {
  if (text.empty()) return false;
  if (IsSeparator(text.front())) return true;
  // A second character ':' counts as absolute, so both "C:\x" and "C:x" skip the join with |base|.
  return !kHoldsFolders && text.size() >= 2 && text[1] == ':';  // "C:\..."
}

// Walk is where a path leads: an open folder, or why not.
struct Walk {
  Folder folder;
  Refusal refusal = Refusal::kNone;
  int error_number = 0;
  std::string refused_at;  // the link refused, as text
};

// Callers set errno to 0 before the call, so a nonzero value is the call's own; a failure that
// sets no errno still reports |fallback|.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// OpenFolder opens the folder |text| names, relative to |base| (the working
// directory when |base| is not open). POSIX: one component at a time, a
// link followed only where the rules allow it; each followed link counts
// in |links|. Windows: the system resolves the path.
Walk OpenFolder(Folder base, const std::string& text, long long runner, int& links) {
  Walk walk;
  if (!kHoldsFolders) {
    std::string path = text;
    // A bare name such as "file" gives an empty folder text, which opens "." (or |base|).
    if (path.empty()) path = ".";
    if (!IsAbsolute(path) && base.is_open()) path = base.Child(path);
    errno = 0;
    if (!walk.folder.OpenPath(path)) walk.error_number = ErrnoOr(EIO);
    return walk;
  }
  Folder current = std::move(base);
  errno = 0;
  // An absolute path reopens the root and drops |base|; a relative one starts from |base|, or from
  // the working directory when |base| is closed.
  if (IsAbsolute(text) ? !current.OpenRoot() : !current.is_open() && !current.OpenCurrent()) {
    walk.error_number = ErrnoOr(EIO);
    return walk;
  }
  std::deque<std::string> parts = Split(text);
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    // Only "." is skipped; ".." goes to OpenChild like any other name.
    if (part == ".") continue;
    Folder child;
    errno = 0;
    if (current.OpenChild(part, child)) {
      current = std::move(child);
      continue;
    }
    // Taken before StatusOf, which may set errno again.
    const int error = ErrnoOr(EIO);
    const std::optional<EntryStatus> entry = current.StatusOf(part);
    // Only a link gets a second look; a missing or unopenable entry reports the OpenChild error.
    if (!entry || entry->kind != EntryKind::kSymbolicLink) {
      walk.error_number = error;
      return walk;
    }
    const std::optional<FolderStatus> folder = current.Status();
    if (!folder) {
      walk.error_number = ErrnoOr(EIO);
      return walk;
    }
    // The link is judged against the folder that holds it, before its target is read.
    walk.refusal = JudgeEntry(*entry, *folder, runner);
    if (walk.refusal != Refusal::kNone) {
      walk.refused_at = current.Child(part);
      return walk;
    }
    // |links| is the caller's counter, so links met here and in ResolveTarget add up toward one
    // limit.
    if (++links > kMaxSymbolicLinks) {
      walk.error_number = ELOOP;
      return walk;
    }
    const std::optional<std::string> link = current.ReadLink(part);
    if (!link) {
      walk.error_number = ErrnoOr(EIO);
      return walk;
    }
    std::deque<std::string> link_parts = Split(*link);
    // The link's components go ahead of those still to walk: in "a/l/b" with l pointing to "x/y",
    // the walk goes on x, y, b from the folder holding l.
    parts.insert(parts.begin(), link_parts.begin(), link_parts.end());
    // A relative link is walked from the folder that holds it; an absolute one restarts at the
    // root.
    if (IsAbsolute(*link) && !current.OpenRoot()) {
      walk.error_number = ErrnoOr(EIO);
      return walk;
    }
  }
  walk.folder = std::move(current);
  return walk;
}

// SplitLast cuts |text| into its folder and its last component.
void SplitLast(const std::string& text, std::string& folder, std::string& name) {
  std::size_t end = text.size();
  std::size_t cut = end;
  while (cut > 0 && !IsSeparator(text[cut - 1])) --cut;
  name = text.substr(cut, end - cut);
  folder = text.substr(0, cut);
  if (folder.empty() && !kHoldsFolders && text.size() >= 2 && text[1] == ':') {
    folder = text.substr(0, 2);  // "C:name"
    name = text.substr(2);
  }
}

}  // namespace

// A missing entry is allowed, since nothing is there to replace. Otherwise, in a folder both
// sticky and world-writable, the entry must belong to |runner| or to the folder's owner; in any
// other folder any owner passes.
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
  // Reached only for a value outside the listed enumerators.
  return "refused";
}

Target ResolveTarget(const std::string& path, bool follow_links) {
  Target target;
  target.path = path;
  const long long runner = RunningUser();
  std::string text = path;
  Folder base;  // where |text| starts when relative; closed: the working directory
  int links = 0;
  for (;;) {
    std::string folder_text;
    std::string name;
    SplitLast(text, folder_text, name);
    // An empty name comes from a trailing separator.
    if (name.empty() || name == "." || name == "..") {
      // A name that is a folder ("dir/", "..") is never replaced.
      target.refusal = Refusal::kNotRegularFile;
      return target;
    }
    // On the first pass |base| is closed, so a relative path starts at the working directory.
    Walk walk = OpenFolder(std::move(base), folder_text, runner, links);
    if (walk.refusal != Refusal::kNone) {
      target.path = walk.refused_at;
      target.refusal = walk.refusal;
      return target;
    }
    if (walk.error_number != 0) {
      target.error_number = walk.error_number;
      return target;
    }
    Folder& folder = walk.folder;
    // Until a link is followed the caller's own text is reported; afterwards it is the last folder
    // joined with the name.
    target.path = links == 0 ? path : folder.Child(name);
    errno = 0;
    const std::optional<EntryStatus> entry = folder.StatusOf(name);
    if (!entry) {
      target.error_number = ErrnoOr(EIO);
      return target;
    }
    errno = 0;
    const std::optional<FolderStatus> folder_status = folder.Status();
    if (!folder_status) {
      target.error_number = ErrnoOr(EIO);
      return target;
    }
    target.entry = *entry;
    // Judged even when links are followed, so a refused link is never read.
    target.refusal = JudgeEntry(*entry, *folder_status, runner);
    if (target.refusal != Refusal::kNone) return target;
    // The folder stays open in the result, so the caller can act on |name| relative to it.
    if (!follow_links || entry->kind != EntryKind::kSymbolicLink) {
      target.folder = std::move(folder);
      target.name = name;
      return target;
    }
    if (++links > kMaxSymbolicLinks) {
      target.error_number = ELOOP;
      return target;
    }
    errno = 0;
    const std::optional<std::string> link = folder.ReadLink(name);
    if (!link) {
      target.error_number = ErrnoOr(EIO);
      return target;
    }
    // The next pass resolves the link's text from the folder that held the link.
    text = *link;
    base = std::move(folder);
  }
}

}  // namespace brevimo_files
