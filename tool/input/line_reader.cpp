// Reading checksum lists line by line.
#include "tool/input/line_reader.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "tool/system/descriptors.h"

namespace brevimo_tool {
namespace {

// Lists are read in pieces of this size (or, short of memory, down to the
// smallest); a line may be longer.
constexpr std::size_t kLineBufferBytes = std::size_t{64} << 10;
constexpr std::size_t kSmallestBufferBytes = 512;

}  // namespace

bool LineReader::Open(const std::string& name, int& error_number) {
  // Where memory is short, a smaller buffer reads the list all the same.
  for (std::size_t size = kLineBufferBytes; !buffer_ && size >= kSmallestBufferBytes; size /= 2) {
    buffer_.reset(new (std::nothrow) char[size]);
    if (buffer_) buffer_size_ = size;
  }
  if (!buffer_) {
    error_number = ENOMEM;
    return false;
  }
  OpenedInput input = StandardInput();
  if (name != "-" && !OpenInput(name, input, error_number)) return false;
  input_ = input;
  return true;
}

bool LineReader::Fill() {
  if (at_end_ || failed_) return false;
  int error_number = 0;
  const long count = ReadInput(input_, buffer_.get(), buffer_size_, error_number);
  begin_ = 0;
  end_ = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (count <= 0) {
    failed_ = count < 0;
    at_end_ = true;
    return false;
  }
  return true;
}

LineReader::Line LineReader::Next(std::string& line) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) break;
    const char* start = buffer_.get() + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t piece =
        newline != nullptr ? static_cast<std::size_t>(newline - start) : end_ - begin_;
    any = true;
    if (!too_long && piece > kMaxLineBytes - line.size()) too_long = true;
    if (!too_long) {
      try {
        line.append(start, piece);
      } catch (const std::bad_alloc&) {
        too_long = true;  // as long as memory allows: too long all the same
      }
    }
    if (too_long) std::string().swap(line);
    begin_ += piece;
    if (newline != nullptr) {
      ++begin_;
      return too_long ? Line::kTooLong : Line::kLine;
    }
  }
  if (failed_ || !any) return Line::kEnd;
  return too_long ? Line::kTooLong : Line::kLine;
}

}  // namespace brevimo_tool
