// Writing the files of an enrolment (one-time-code secrets, QR code PNGs),
// all or nothing, through the file layer the client uses too. Each file is
// written new beside its name, readable and writable by its owner only
// (mode 0600, whatever the umask), and moved into place only once every
// file is written and the run has succeeded. Replacing is asked for
// explicitly and follows the layer's rules (files/replace_rules.h): only a
// regular file or a symbolic link itself is replaced, never a link's
// target, and never another user's name in a sticky world-writable folder.
// When one file cannot be put in place, every name holds again what it held.
#ifndef BREVIMO_TOOL_OTP_SECRET_FILE_H_
#define BREVIMO_TOOL_OTP_SECRET_FILE_H_

#include <string>
#include <string_view>

#include "files/file_group.h"
#include "tool/system/broken_pipe.h"

namespace brevimo_tool {

// SecretFiles writes the secret files of one run: Reserve each path, Write
// its bytes, then Keep them all once everything else has succeeded. Files
// not kept when the object ends are removed, whichever way the run ended
// (an error, an exception, or any signal a handler can catch); so is the
// run's standard output made a failed write rather than a silent end when
// its reader goes away.
class SecretFiles {
 public:
  // With |replace| false, a path must be free: anything at it, a dangling
  // symbolic link included, is refused. With |replace| true, a regular file
  // or a symbolic link at the path is replaced (the link itself, not its
  // target) when the files are kept; anything else is still refused.
  explicit SecretFiles(bool replace);
  SecretFiles(const SecretFiles&) = delete;
  SecretFiles& operator=(const SecretFiles&) = delete;

  // Reserve claims |path|, so that a clash is found before any secret is
  // made: a new temporary file beside the path is created. Fails, with
  // |error| set to "<path>: <reason>", when the path is taken (without
  // replace), refused by a rule, names the same file as a path reserved
  // before, or cannot be written.
  bool Reserve(const std::string& path, std::string& error);

  // Write makes |bytes| the whole content of the reserved |path|.
  bool Write(const std::string& path, std::string_view bytes, std::string& error);

  // Keep syncs every file and moves it into place, as one change that no
  // other run of the tool or the client, and no signal, can split. After
  // Keep the files stay whatever happens; when it fails, every path holds
  // what it held, or |error| says where an earlier file is kept and how to
  // put it back. A second name of an earlier file that could not be
  // removed after success is reported as a warning on standard error, and
  // Keep still succeeds.
  bool Keep(std::string& error);

 private:
  bool replace_;
  brevimo_files::FileGroup files_;
  BrokenPipeAsError broken_pipe_as_error_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_SECRET_FILE_H_
