// Writing files that hold secrets (one-time-code secrets, enrolment QR
// codes). Each is created new, readable and writable by its owner only, so
// that no other user can read it and nothing already at its path is
// overwritten, or written through a symbolic link. Replacing is asked for
// explicitly, is done in one step, and only ever replaces a file or a link.
// A run that fails removes the files it created, and nothing else.
#ifndef BREVIMO_TOOL_SECRET_FILE_H_
#define BREVIMO_TOOL_SECRET_FILE_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace brevimo_tool {

// SecretFiles writes the secret files of one run: Reserve each path, Write
// its bytes, then Keep them all once everything else has succeeded. Files
// not kept when the object ends are removed, whichever way the run ended
// (an error, an exception); so is the run's standard output made a failed
// write rather than a silent end when its reader goes away.
class SecretFiles {
 public:
  // With |replace| false, a path must be free: anything at it, a dangling
  // symbolic link included, is refused. With |replace| true, a regular file
  // or a symbolic link at the path is replaced (the link itself, not its
  // target) when the files are kept; anything else (a directory, a device)
  // is still refused.
  explicit SecretFiles(bool replace);
  ~SecretFiles();
  SecretFiles(const SecretFiles&) = delete;
  SecretFiles& operator=(const SecretFiles&) = delete;

  // Reserve claims |path|, so that a clash is found before any secret is
  // made: without |replace| the file is created at once, empty, with mode
  // 0600; with it, a new temporary file beside the path is. Fails, with
  // |error| set to "<path>: <reason>", when the path is taken or cannot be
  // written.
  bool Reserve(const std::string& path, std::string& error);

  // Write makes |bytes| the whole content of the reserved |path| and syncs
  // it to the disk.
  bool Write(const std::string& path, std::string_view bytes, std::string& error);

  // Keep makes every reserved file final: with |replace|, moves each
  // temporary file over its path. After Keep the files stay whatever
  // happens; when it fails, none does.
  bool Keep(std::string& error);

 private:
  struct Entry {
    std::string path;
    std::string written;  // the file created: |path| itself or a temporary one
    std::FILE* file = nullptr;
    bool moved = false;  // the temporary file now is |path|
  };

  Entry* Find(const std::string& path);
  void RemoveAll();

  bool replace_;
  bool kept_ = false;
  std::vector<Entry> entries_;
  BrokenPipeAsError broken_pipe_as_error_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SECRET_FILE_H_
