// Reading checksum lists line by line.
#include "input/line_reader.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/input_stream.h"

namespace brevimo_tool {
namespace {

// Lists are read in pieces of this size; a line may be longer.
constexpr std::size_t kLineBufferBytes = std::size_t{64} << 10;

}  // namespace

LineReader::~LineReader() {
  if (stream_ != nullptr && stream_ != stdin) std::fclose(stream_);
}

bool LineReader::Open(const std::string& name, int& error_number) {
  InputStream stream = OpenInputStream(name, error_number);
  if (!stream) return false;
  stream_ = stream.release();
  buffer_.resize(kLineBufferBytes);
  return true;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  bool any = false;
  while (!failed_) {
    if (begin_ < end_) {
      const char* start = buffer_.data() + begin_;
      const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (newline != nullptr) {
        line.append(start, static_cast<std::size_t>(newline - start));
        begin_ += static_cast<std::size_t>(newline - start) + 1;
        return true;
      }
      line.append(start, end_ - begin_);
      any = true;
      begin_ = end_ = 0;
    }
    if (at_end_) return any;
    errno = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
    begin_ = 0;
    if (end_ == 0) {
      failed_ = std::ferror(stream_) != 0;
      at_end_ = true;
    }
  }
  return false;
}

}  // namespace brevimo_tool
