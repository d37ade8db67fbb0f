// Reading files and standard input for the tool.
#include "input/input.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "brevimo/crypto.h"
#include "input/wipe.h"
#include "system/descriptors.h"
#include "system/platform.h"

namespace brevimo_tool {
namespace {

// InputStream is an open input; standard input is borrowed, never closed.
struct StreamCloser {
  void operator()(std::FILE* stream) const {
    if (stream != stdin) std::fclose(stream);
  }
};
using InputStream = std::unique_ptr<std::FILE, StreamCloser>;

std::string Reason(int error_number) { return std::generic_category().message(error_number); }

// OpenStream opens |name| for reading, or sets |error_number|. Reads are
// large (chunks of files, pieces of lists): fread fills them directly,
// without copying through the stream's own buffer.
InputStream OpenStream(const std::string& name, int& error_number) {
  if (name == "-") return InputStream(stdin);
  InputStream stream(OpenForReading(name, error_number));
  if (!stream) return stream;
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  return stream;
}

// Open opens |name| for reading, or names the reason in |error|.
InputStream Open(const std::string& name, std::string& error) {
  int error_number = 0;
  InputStream stream = OpenStream(name, error_number);
  if (!stream) error = name + ": " + Reason(error_number);
  return stream;
}

// Lists are read in pieces of this size; a line may be longer.
constexpr std::size_t kLineBufferBytes = std::size_t{64} << 10;

// ReadError names the failed read of |name| (for example a directory).
std::string ReadError(const std::string& name) {
  return name + ": " + Reason(errno != 0 ? errno : EIO);
}

}  // namespace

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
  InputStream stream = OpenStream(name, error_number);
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

const std::string& ErrorText(int error_number) {
  // The thread that reports is the only one that asks.
  static int last_number = 0;
  static std::string last_text;
  if (last_text.empty() || error_number != last_number) {
    last_text = Reason(error_number);
    last_number = error_number;
  }
  return last_text;
}

std::string ClosedStandardInputError() {
  return StandardInputClosed() ? "standard input: " + Reason(EBADF) : "";
}

LineReader::~LineReader() {
  if (stream_ != nullptr && stream_ != stdin) std::fclose(stream_);
}

bool LineReader::Open(const std::string& name, int& error_number) {
  InputStream stream = OpenStream(name, error_number);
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

std::optional<std::string> ReadWholeFile(const std::string& name, std::size_t limit,
                                         std::string& error) {
  InputStream stream = Open(name, error);
  if (!stream) return std::nullopt;
  std::string contents;
  // Small files are keys and secrets: room for all of it at once, so that
  // no copy is left behind in memory freed by a reallocation.
  if (limit <= kSecretFileLimit) contents.reserve(limit);
  char chunk[4096];
  errno = 0;
  bool too_large = false;
  for (;;) {
    const std::size_t count = std::fread(chunk, 1, sizeof(chunk), stream.get());
    if (count > limit - contents.size()) {
      too_large = true;
      break;
    }
    contents.append(chunk, count);
    if (count < sizeof(chunk)) break;
  }
  brevimo::crypto::secure_wipe(chunk, sizeof(chunk));
  if (too_large || std::ferror(stream.get()) != 0) {
    error =
        too_large ? name + ": larger than " + std::to_string(limit) + " bytes" : ReadError(name);
    Wipe(contents);
    return std::nullopt;
  }
  return contents;
}

std::optional<std::string> ReadSecretFile(const std::string& name, std::string& error) {
  std::optional<std::string> text = ReadWholeFile(name, kSecretFileLimit, error);
  if (!text) return std::nullopt;
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!text->empty() && text->back() == '\r') text->pop_back();
  if (text->empty()) {
    error = name + ": the secret is empty";
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> ReadLine(const char* prompt, std::string& error) {
  std::optional<HiddenInput> hidden;
  if (IsTerminal(stdin)) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    hidden.emplace();  // restores the echo at the end, or on Ctrl-C
  }

  std::string line;
  line.reserve(kSecretFileLimit);  // no reallocation leaves a copy of the secret behind
  bool any = false;
  bool too_long = false;
  errno = 0;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    any = true;
    if (c == '\n') break;
    if (line.size() == kSecretFileLimit) {
      too_long = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  const int read_error = std::ferror(stdin) != 0 ? (errno != 0 ? errno : EIO) : 0;

  if (hidden && hidden->active()) {
    hidden.reset();
    std::fputc('\n', stderr);  // the Enter that was not echoed
  }
  if (too_long) {
    error =
        "the line on standard input is longer than " + std::to_string(kSecretFileLimit) + " bytes";
    Wipe(line);
    return std::nullopt;
  }
  if (read_error != 0) {
    // A closed standard input, for one: named as sha256sum names it.
    error = "standard input: " + Reason(read_error);
    Wipe(line);
    return std::nullopt;
  }
  if (!any) {
    error = "nothing on standard input";
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace brevimo_tool
