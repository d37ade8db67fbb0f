/*
 * Lets tests refuse file steps: StepAllowed asks a process-wide hook and allows every step when
 * none is set, while RefuseStep sets errno to EIO and returns false.
 */
#include "files/file_step.h"

#include <cerrno>
#include <utility>

namespace brevimo_files {
namespace {

FileStepHook& Hook() {
  static FileStepHook hook;
  return hook;
}

}  // namespace

void SetFileStepHookForTesting(FileStepHook hook) { Hook() = std::move(hook); }

bool StepAllowed(FileStep step) {
  const FileStepHook& hook = Hook();
  return !hook || hook(step);
}

bool RefuseStep() {
  errno = EIO;
  return false;
}

}  // namespace brevimo_files
