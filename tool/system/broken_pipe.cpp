// SIGPIPE ignored for a while, on POSIX.
#include "tool/system/broken_pipe.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace brevimo_tool {

#if defined(_WIN32)

BrokenPipeAsError::BrokenPipeAsError() = default;
BrokenPipeAsError::~BrokenPipeAsError() = default;

#else  // POSIX

namespace {
// The SIGPIPE action in place before the constructor, restored by the destructor; one shared copy,
// hence one object at a time.
struct sigaction previous_broken_pipe_action {};
}  // namespace

BrokenPipeAsError::BrokenPipeAsError() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // With SIGPIPE ignored, a write to a pipe with no reader fails with EPIPE instead.
  sigaction(SIGPIPE, &ignore, &previous_broken_pipe_action);
}

BrokenPipeAsError::~BrokenPipeAsError() {
  sigaction(SIGPIPE, &previous_broken_pipe_action, nullptr);
}

#endif

}  // namespace brevimo_tool
