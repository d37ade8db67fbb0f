// The register of temporary files still pending, and the ending signals.
//
// Every catchable signal whose default action ends the program (Ctrl-C,
// kill, a closed terminal, the timers and user signals, SIGPIPE, the
// resource limits SIGXCPU and SIGXFSZ, the faults) removes the pending
// temporary files first, through their folders' descriptors, then ends the
// program as the signal would have. A kept ".old-" name is never in the
// register: it may be the only copy of a file. A kill that cannot be caught
// (SIGKILL, a power cut) leaves the temporary files, private to their owner
// and named for what they are ("<name>.tmp-<hex>").
#ifndef BREVIMO_FILES_PENDING_FILES_H_
#define BREVIMO_FILES_PENDING_FILES_H_

#include <string>

#include "files/native_file.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace brevimo_files {

// InstallPendingFileHandlers puts the handlers in place, once, except for a
// signal the program ignores (nohup, or a broken pipe taken as an error).
// Called before the first temporary file is created.
void InstallPendingFileHandlers();

// RegisterPendingFile adds the entry |name| of |folder| to the register and
// returns its slot, or -1 when the register is full or the name too long
// (the file is then left to the caller's own clean-up, as after a SIGKILL).
// |folder| must stay open until the slot is forgotten.
int RegisterPendingFile(const Folder& folder, const std::string& name);

// ForgetPendingFile takes |slot| out of the register (a no-op for -1): the
// file has been moved into place or removed.
void ForgetPendingFile(int slot);

// EndingSignalsHeld holds the asynchronous ending signals back for its
// lifetime; one that comes meanwhile is delivered when it ends. A commit
// runs under it, so that no signal splits a group of files half moved.
// Nothing on Windows.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
#if !defined(_WIN32)
  sigset_t previous_{};
#endif
};

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_PENDING_FILES_H_
