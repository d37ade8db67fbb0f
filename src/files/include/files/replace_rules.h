// The rules for replacing a name, whatever the system's own settings: the
// ones Linux applies with protected_symlinks and protected_regular, kept
// here for every writer, root included, on every system.
//
// In a folder that is sticky and world-writable (such as /tmp), anyone may
// plant a name; the sticky bit only keeps others from removing it. There:
//  - a symbolic link is followed (or replaced) only when it belongs to the
//    runner or to the folder's owner;
//  - a file is replaced only when it belongs to the runner or to the
//    folder's owner.
// Everywhere, only a regular file (or nothing) is replaced: a device, FIFO,
// socket or folder at the name is refused and left in place. The same rule
// for links holds for every folder on the way to the name.
#ifndef BREVIMO_FILES_REPLACE_RULES_H_
#define BREVIMO_FILES_REPLACE_RULES_H_

#include <string>

#include "files/native_file.h"

namespace brevimo_files {

enum class Refusal {
  kNone,
  kOthersLink,      // another user's link in a sticky world-writable folder
  kOthersFile,      // another user's file in a sticky world-writable folder
  kNotRegularFile,  // a device, FIFO, socket or folder
};

// JudgeEntry applies the rules to |entry|, found in |folder|, for the user
// |runner|. A symbolic link is judged as a link; the caller judges what it
// names next, when it follows it. (A chain of links too long to be anything
// but a loop is the system's error, ELOOP, not a rule's.)
Refusal JudgeEntry(const EntryStatus& entry, const FolderStatus& folder, long long runner);

// RefusalText names the rule behind |refusal| in a few words of English.
const char* RefusalText(Refusal refusal);

// Target is the outcome of ResolveTarget.
struct Target {
  std::string path;                  // the name to replace, when allowed, as text
  Refusal refusal = Refusal::kNone;  // why not, by the rules
  int error_number = 0;              // why not, by the system (errno)
  EntryStatus entry;                 // what |path| held when judged
  Folder folder;                     // the folder of |path|, held open
  std::string name;                  // the last component of |path|, in |folder|
  bool ok() const { return refusal == Refusal::kNone && error_number == 0; }
};

// ResolveTarget finds what writing |path| will replace, and opens its
// folder. The folder is reached one component at a time, each opened
// relative to the one before and never through a symbolic link; a link on
// the way is followed by its text only where the rules allow it (judged as
// a link in the folder that holds it, as JudgeEntry says), so another
// user's link in a shared folder leads nowhere. With |follow_links|, each
// link at the name that the rules allow is followed the same way to the
// name it holds (which need not exist yet); without, a link is itself the
// entry replaced. More than 40 links in all is a loop (ELOOP).
Target ResolveTarget(const std::string& path, bool follow_links);

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_REPLACE_RULES_H_
