// FileGroup writes one or several files as one change: each new file is
// written beside its name, private to its owner, synced, and only then
// moved over the name; when one of them cannot be put in place, every name
// holds again what it held before. A reader, a crash or a power cut finds
// at each name the old file or the whole new one, never a torn mix.
//
// Each name's folder is held open from Add on (replace_rules.h: the walk),
// and every later step names entries through it. The commit takes the
// folders' writer lock, which every run of both programs respects, judges
// each name again and goes on only when it holds what was judged, and runs
// with the ending signals held back, so that neither another writer nor a
// signal splits a group.
//
// Use: Add each name, Write each file's bytes, then Commit once. A group
// that ends without a successful Commit removes its temporary files.
#ifndef BREVIMO_FILES_FILE_GROUP_H_
#define BREVIMO_FILES_FILE_GROUP_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/native_file.h"
#include "files/replace_rules.h"

namespace brevimo_files {

struct GroupOptions {
  // False: a name must be free; anything at it, a dangling link included,
  // is refused (EEXIST), and nothing that appears meanwhile is replaced.
  bool replace_existing = true;
  // True: a symbolic link at a name, where the rules allow it, is followed
  // and the file it names replaced, in that file's own folder. False: the
  // link itself is replaced (where the rules allow it), never its target.
  bool follow_links = false;
  // True: a new file takes the owner, group and mode of the file the rules
  // judged at its name (a new name: 0666 less the umask, once the file is
  // there; until then it stays 0600). False: it stays mode 0600.
  bool keep_attributes = false;
  // How long a commit waits for another writer in the same folder to
  // finish before it gives up, changing nothing.
  int lock_wait_milliseconds = 10000;
};

// KeptFile is an earlier file that a failed commit could not put back: it
// is whole under its kept name.
struct KeptFile {
  std::string name;     // the name it belongs at
  std::string kept_as;  // where it is now
};

// Problem tells why a step of the group failed.
struct Problem {
  std::string path;                  // the name concerned
  Refusal refusal = Refusal::kNone;  // a rule refused it
  int error_number = 0;              // else the system's errno
  std::string detail;                // else (named twice, changed) this text
  std::vector<KeptFile> kept;        // earlier files not put back
  bool changed = false;              // a name no longer held what was judged: another
                                     // writer was faster, and a new claim may succeed

  // Reason returns why, in a few words: the detail, the rule or the
  // system's text for the error.
  std::string Reason() const;

  // Text returns "<path>: <reason>", then for each kept file where it is
  // and how to put it back.
  std::string Text() const;
};

enum class CommitOutcome {
  kDone,        // every new file is in place, and durably so
  kFailed,      // every name holds what it held before
  kNotDurable,  // every new file is in place, but a folder could not be
                // synced: they may not survive a power cut
};

// CommittedFile is a file a group put in place, with its folder still held
// open, so that it can be read back as the very file written.
class CommittedFile {
 public:
  // Read reads the file back through its folder: only the file committed
  // (when its name holds another one now, kCannotOpen with |*changed|
  // set), a regular file of at most |max_bytes|, never through a link.
  ReadOutcome Read(std::size_t max_bytes, std::string* contents, bool* changed = nullptr) const;

  // path is the name it was written at, as given to Add.
  const std::string& path() const { return path_; }

 private:
  friend class FileGroup;

  Folder folder_;
  std::string name_;
  std::string path_;
  EntryStatus identity_;
};

class FileGroup {
 public:
  explicit FileGroup(GroupOptions options);
  ~FileGroup();
  FileGroup(const FileGroup&) = delete;
  FileGroup& operator=(const FileGroup&) = delete;

  // Add claims |path| before any byte is made: opens its folder, judges
  // what it holds by the rules (replace_rules.h), refuses a name that holds
  // the same file as one added before (the same entry, or for a missing
  // name the same folder, by device and inode, and the same last name), and
  // creates the new file's temporary file beside what will be replaced,
  // named "<name>.tmp-<16 hex digits>", mode 0600, registered for removal
  // by an ending signal before it exists. False, with |problem| set, when
  // it cannot; the group is then unchanged.
  bool Add(const std::string& path, Problem& problem);

  // Write appends |data| to the new file for |path| (as given to Add).
  bool Write(const std::string& path, std::string_view data, Problem& problem);

  // Commit syncs every new file's data (and with keep_attributes its owner
  // and mode), closes it, takes the folders' writer lock, judges every name
  // again (it must hold the very entry judged at Add, or still nothing),
  // then, with the ending signals held back: keeps a second name for each
  // file about to be replaced (a group of several only,
  // "<name>.old-<hex>"), moves each new file to its name (a missing name
  // only while still free), syncs the folders, drops the kept names and
  // lets the signals through. On a failure before the last move every name
  // is put back; an earlier file that cannot be put back stays whole under
  // its kept name, which |problem| names (Problem::kept). Call it once.
  CommitOutcome Commit(Problem& problem);

  // Warnings are what went wrong after a successful commit without undoing
  // it: a kept name that could not be removed, with its path. Empty after
  // a clean commit.
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // TakeCommitted hands over the committed file of |path| (as given to
  // Add), its folder still open, for reading it back; nothing before a
  // successful commit or for a name not in the group.
  std::optional<CommittedFile> TakeCommitted(const std::string& path);

 private:
  struct Entry {
    std::string name;    // as given to Add
    std::string target;  // the name replaced, as text: |name|, or what its links name
    Folder folder;       // the folder of |target|, held open
    std::string leaf;    // the last component of |target|, in |folder|
    std::string key;     // |folder|'s identity and |leaf|, for "named twice"
    EntryStatus status;  // what |leaf| held when judged
    WritableFile file;
    EntryStatus identity;  // the new file's own, once created
    std::string temp;      // in |folder|
    int temp_slot = -1;
    std::string old;          // the kept name of the earlier file, in |folder|
    bool old_needed = false;  // |old| holds the only copy of the earlier file
    bool placed = false;
    bool mode_after_move = false;  // a new name's mode, set once the file is there
  };

  Entry* Find(const std::string& name);
  bool LockFolders(Problem& problem);
  void UnlockFolders();
  bool JudgeAgain(Problem& problem);

  // The phases of Commit, in order. SyncNewFiles, KeepEarlierFiles and
  // MoveIntoPlace are false, with |problem| set (Failed), when the commit
  // must be undone (Fail).
  static bool Failed(const Entry& entry, Problem& problem);
  bool SyncNewFiles(Problem& problem);
  bool KeepEarlierFiles(Problem& problem);  // several files only
  bool MoveIntoPlace(Problem& problem);
  CommitOutcome SyncFolders(Problem& problem);  // kDone or kNotDurable
  void DropKeptNames();
  CommitOutcome Fail(Problem& problem);

  void Undo(Problem& problem);
  void RemoveLeftovers();

  GroupOptions options_;
  std::vector<Entry> entries_;
  std::vector<Folder*> locked_;
  std::vector<std::string> warnings_;
  bool committed_ = false;
};

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_FILE_GROUP_H_
