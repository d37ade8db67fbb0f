// An input opened for large reads: a file by its name, or standard input
// ("-"), which is borrowed and never closed.
#ifndef BREVIMO_TOOL_INPUT_INPUT_STREAM_H_
#define BREVIMO_TOOL_INPUT_INPUT_STREAM_H_

#include <cstdio>
#include <memory>
#include <string>

namespace brevimo_tool {

struct StreamCloser {
  void operator()(std::FILE* stream) const {
    if (stream != stdin) std::fclose(stream);
  }
};
using InputStream = std::unique_ptr<std::FILE, StreamCloser>;

// OpenInputStream opens |name| ("-": standard input) for reading, or sets
// |error_number|. Reads are large (chunks of files, pieces of lists): fread
// fills them directly, without copying through the stream's own buffer.
InputStream OpenInputStream(const std::string& name, int& error_number);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_INPUT_STREAM_H_
