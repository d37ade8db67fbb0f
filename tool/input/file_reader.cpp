// Reading files in large chunks.
#include "input/file_reader.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "input/input_stream.h"

namespace brevimo_tool {

bool ReadFileChunks(const std::string& name, std::vector<std::uint8_t>& buffer,
                    const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                    int& error_number) {
  FileReader reader;
  return reader.Open(name, error_number) && ReadRestChunks(reader, buffer, consume, error_number);
}

bool ReadRestChunks(FileReader& reader, std::vector<std::uint8_t>& buffer,
                    const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                    int& error_number) {
  while (!reader.at_end()) {
    std::size_t count = 0;
    const bool read = reader.Read(buffer.data(), buffer.size(), count, error_number);
    if (count > 0) consume(buffer.data(), count);
    if (!read) return false;
  }
  return true;
}

FileReader::FileReader(FileReader&& other) noexcept
    : stream_(other.stream_), at_end_(other.at_end_) {
  other.stream_ = nullptr;
}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    Close();
    stream_ = other.stream_;
    at_end_ = other.at_end_;
    other.stream_ = nullptr;
  }
  return *this;
}

bool FileReader::Open(const std::string& name, int& error_number) {
  Close();
  at_end_ = false;
  InputStream stream = OpenInputStream(name, error_number);
  if (!stream) return false;
  stream_ = stream.release();
  return true;
}

bool FileReader::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& count,
                      int& error_number) {
  errno = 0;
  // fread returns less than asked only at the end of the file or on an
  // error; it reads again after a short read from a pipe.
  count = std::fread(buffer, 1, capacity, stream_);
  if (count == capacity) return true;
  const bool failed = std::ferror(stream_) != 0;
  if (failed) {
    error_number = errno != 0 ? errno : EIO;
    std::clearerr(stream_);
  }
  at_end_ = !failed;
  Close();
  return !failed;
}

void FileReader::Close() {
  if (stream_ != nullptr && stream_ != stdin) std::fclose(stream_);
  stream_ = nullptr;
}

}  // namespace brevimo_tool
