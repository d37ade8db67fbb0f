// FileGroup writes one or several files as one change: each new file is
// written beside its name, private to its owner, synced, and only then
// moved over the name; when one of them cannot be put in place, every name
// holds again what it held before. A reader, a crash or a power cut finds
// at each name the old file or the whole new one, never a torn mix.
//
// Use: Add each name, Write each file's bytes, then Commit once. A group
// that ends without a successful Commit removes its temporary files.
#ifndef BREVIMO_FILES_FILE_GROUP_H_
#define BREVIMO_FILES_FILE_GROUP_H_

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
  // True: a new file takes the owner, group and mode of the file it
  // replaces (a new name: 0666 less the umask). False: it stays mode 0600.
  bool keep_attributes = false;
};

// Problem tells why a step of the group failed.
struct Problem {
  std::string path;                  // the name concerned
  Refusal refusal = Refusal::kNone;  // a rule refused it
  int error_number = 0;              // else the system's errno
  std::string detail;                // else (named twice) this text

  // Text returns "<path>: <reason>".
  std::string Text() const;
};

enum class CommitOutcome {
  kDone,        // every new file is in place, and durably so
  kFailed,      // every name holds what it held before
  kNotDurable,  // every new file is in place, but a folder could not be
                // synced: they may not survive a power cut
};

class FileGroup {
 public:
  explicit FileGroup(GroupOptions options);
  ~FileGroup();
  FileGroup(const FileGroup&) = delete;
  FileGroup& operator=(const FileGroup&) = delete;

  // Add claims |path| before any byte is made: judges what it holds by the
  // rules (replace_rules.h), refuses a name that holds the same file as one
  // added before (the same entry, or the same path once resolved), and
  // creates the new file's temporary file beside what will be replaced,
  // named "<name>.tmp-<16 hex digits>", mode 0600. False, with |problem|
  // set, when it cannot; the group is then unchanged.
  bool Add(const std::string& path, Problem& problem);

  // Write appends |data| to the new file for |path| (as given to Add).
  bool Write(const std::string& path, std::string_view data, Problem& problem);

  // Commit syncs every new file's data (and with keep_attributes its owner
  // and mode), closes it, keeps a second name for each file about to be
  // replaced (a group of several only, "<name>.old-<hex>"), moves each new
  // file over its name, syncs the folders and drops the kept names. On a
  // failure before the last move every name is put back. Call it once.
  CommitOutcome Commit(Problem& problem);

 private:
  struct Entry {
    std::string name;    // as given to Add
    std::string target;  // the name replaced: |name|, or what its links name
    std::string key;     // |target| with its folder resolved, for "named twice"
    EntryStatus status;  // what |target| held when added
    WritableFile file;
    std::string temp;
    int temp_slot = -1;
    std::string old;
    int old_slot = -1;
    bool placed = false;
  };

  Entry* Find(const std::string& name);
  void Undo();
  void RemoveLeftovers();

  GroupOptions options_;
  std::vector<Entry> entries_;
  bool committed_ = false;
};

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_FILE_GROUP_H_
