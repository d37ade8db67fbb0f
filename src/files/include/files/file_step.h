// The steps of writing and replacing a file, and the fault seam that lets
// the tests of every program fail any one of them (or stop there).
#ifndef BREVIMO_FILES_FILE_STEP_H_
#define BREVIMO_FILES_FILE_STEP_H_

#include <functional>

namespace brevimo_files {

// The steps of a durable replacement, in the order it takes them. A new
// name with its owner's mode set (keep_attributes) takes kSetMode,
// kSyncAttributes and kClose after kReplace instead: until it is at its
// name the file stays its owner's alone.
enum class FileStep {
  kCreate,          // the new file, created exclusively, for its owner alone
  kWrite,           // the data
  kSyncData,        // the data and size, to the disk (fsync, FlushFileBuffers)
  kSetOwner,        // the replaced file's owner and group (POSIX only)
  kSetMode,         // the final permission bits (POSIX only)
  kSyncAttributes,  // the owner and the mode, to the disk (POSIX only)
  kClose,           //
  kKeepOld,         // a second name for the file about to be replaced, so
                    // that a group of files can put it back
  kReplace,         // the new file over the old one, in one step
  kSyncDirectory,   // the directory entry, to the disk (POSIX only)
  kPutBack,         // after a failed step: a kept file back at its name
};

// FileStepHook sees every step just before it runs. Returning false makes the
// step fail as the operating system would, so tests can reach every failure
// path and see the order of the steps.
using FileStepHook = std::function<bool(FileStep step)>;

// SetFileStepHookForTesting installs |hook| (an empty one removes it). Not
// for production use, and not to be changed while another thread writes.
void SetFileStepHookForTesting(FileStepHook hook);

// StepAllowed asks the hook, if any, whether |step| may run.
bool StepAllowed(FileStep step);

// RefuseStep fails a step that the hook did not allow as the operating
// system would: errno EIO, and false.
bool RefuseStep();

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_FILE_STEP_H_
