// Writing to a pipe whose reader has gone away, made a failed write.
#ifndef BREVIMO_TOOL_SYSTEM_BROKEN_PIPE_H_
#define BREVIMO_TOOL_SYSTEM_BROKEN_PIPE_H_

namespace brevimo_tool {

// BrokenPipeAsError makes writing to a pipe whose reader has gone away a
// failed write, for its lifetime, instead of ending the program at once
// (SIGPIPE): a run with files to remove on failure must live to remove
// them. Otherwise SIGPIPE keeps its default: like other filters, the tool
// ends quietly when its reader goes away. One at a time; nothing to do on
// Windows.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError();
  ~BrokenPipeAsError();
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_BROKEN_PIPE_H_
