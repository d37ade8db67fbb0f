// The register of temporary files still pending: a signal that ends the
// program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) removes them first, then ends
// it as the signal would have. A kill that cannot be caught (SIGKILL, a
// power cut) leaves them, private to their owner and named for what they
// are ("<name>.tmp-<hex>").
#ifndef BREVIMO_FILES_PENDING_FILES_H_
#define BREVIMO_FILES_PENDING_FILES_H_

#include <string>

namespace brevimo_files {

// RegisterPendingFile adds |path| to the register and returns its slot, or
// -1 when the register is full or the path too long (the file is then left
// to the caller's own clean-up, as after a SIGKILL). The first call puts
// the handlers in place, except for a signal the program ignores (nohup).
int RegisterPendingFile(const std::string& path);

// ForgetPendingFile takes |slot| out of the register (a no-op for -1): the
// file has been moved into place or removed.
void ForgetPendingFile(int slot);

}  // namespace brevimo_files

#endif  // BREVIMO_FILES_PENDING_FILES_H_
