// Descriptors for reading, per platform; the fallbacks are plain C++.
#include "tool/system/descriptors.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "files/windows_text.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brevimo_tool {
namespace {

bool standard_input_closed = false;
bool standard_output_closed = false;

}  // namespace

bool StandardInputClosed() { return standard_input_closed; }
bool StandardOutputClosed() { return standard_output_closed; }

OpenedInput StandardInput() {
  OpenedInput input;
  input.descriptor = 0;
  return input;
}

bool OutOfDescriptors(int error_number) { return error_number == EMFILE || error_number == ENFILE; }

#if defined(_WIN32)

using brevimo_files::WidenUtf8;

// The C runtime gives every program its three standard descriptors.
void ReserveStandardDescriptors() {}

bool OpenInput(const std::string& utf8_name, OpenedInput& input, int& error_number) {
  errno = 0;
  const int descriptor = _wopen(WidenUtf8(utf8_name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor < 0) {
    error_number = errno != 0 ? errno : ENOENT;
    return false;
  }
  struct _stat64 status {};
  if (_fstat64(descriptor, &status) != 0) {
    error_number = errno;
    _close(descriptor);
    return false;
  }
  input = OpenedInput();
  input.descriptor = descriptor;
  input.owned = true;
  switch (status.st_mode & _S_IFMT) {
    case _S_IFREG:
      input.kind = status.st_size > 0 ? InputKind::kRegular : InputKind::kImmediate;
      input.size = static_cast<std::uint64_t>(status.st_size);
      break;
    case _S_IFDIR:
      input.kind = InputKind::kImmediate;
      break;
    default:  // the console, NUL, a pipe
      input.kind = InputKind::kStream;
  }
  return true;
}

long ReadInput(OpenedInput& input, void* buffer, std::size_t capacity, int& error_number) {
  const auto count =
      static_cast<unsigned>(capacity < std::size_t{1} << 30 ? capacity : std::size_t{1} << 30);
  const int read = _read(input.descriptor, buffer, count);
  if (read < 0) error_number = errno;
  return read;
}

void CloseInput(OpenedInput& input) {
  if (input.owned && input.descriptor >= 0) _close(input.descriptor);
  input.descriptor = -1;
  input.owned = false;
}

// The C runtime's table of descriptors: 8192.
std::size_t DescriptorsFree() { return 8192 / 2; }

#else  // POSIX

namespace {

// AboveStandardStreams moves |descriptor| above 2, where an open landed only
// because the placeholders could not be opened (no /dev/null): a read of
// a closed standard stream must not read the file. -1 on failure, with
// |error_number| set.
int AboveStandardStreams(int descriptor, int& error_number) {
  if (descriptor > 2) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  error_number = errno;
  close(descriptor);
  return moved;
}

}  // namespace

void ReserveStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    if (descriptor == 0) standard_input_closed = true;
    if (descriptor == 1) standard_output_closed = true;
    // The lowest free descriptor: this one, as those below are open.
    const int placeholder = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
    if (placeholder >= 0 && placeholder != descriptor) close(placeholder);
  }
}

bool OpenInput(const std::string& utf8_name, OpenedInput& input, int& error_number) {
  // O_NONBLOCK: the open of a FIFO does not wait for its writer, so that it
  // can be examined in its turn and read later, once the output before it
  // is written.
  int descriptor = -1;
  do {
    descriptor = open(utf8_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // Another process holds a lease on the file: wait for it to give way,
    // as any reader's open does.
    do {
      descriptor = open(utf8_name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
  }
  if (descriptor < 0) {
    error_number = errno;
    return false;
  }
  descriptor = AboveStandardStreams(descriptor, error_number);
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error_number = errno;
    close(descriptor);
    return false;
  }
  input = OpenedInput();
  input.descriptor = descriptor;
  input.owned = true;
  if (S_ISREG(status.st_mode)) {
    input.kind = status.st_size > 0 ? InputKind::kRegular : InputKind::kImmediate;
    input.size = static_cast<std::uint64_t>(status.st_size);
  } else if (S_ISDIR(status.st_mode)) {
    input.kind = InputKind::kImmediate;
  } else {
    input.kind = InputKind::kStream;
    input.fifo = S_ISFIFO(status.st_mode);
  }
  return true;
}

long ReadInput(OpenedInput& input, void* buffer, std::size_t capacity, int& error_number) {
  if (input.fifo) {
    // Opened before its writer came, a FIFO would read as ended at once.
    // Waiting for it to be readable waits, as a blocking open would, until
    // a writer has come: Linux reports the hang-up of a FIFO opened this
    // way only once a writer has come and gone.
    pollfd wait{input.descriptor, POLLIN, 0};
    while (poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
    input.fifo = false;
  }
  for (;;) {
    const ssize_t count = read(input.descriptor, buffer, capacity);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && input.owned) {
      // Opened without blocking: from now on its reads wait, as any
      // reader's would.
      const int flags = fcntl(input.descriptor, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK) != 0 &&
          fcntl(input.descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        continue;
      }
      errno = EAGAIN;
    }
    error_number = errno;
    return -1;
  }
}

void CloseInput(OpenedInput& input) {
  if (input.owned && input.descriptor >= 0) close(input.descriptor);
  input.descriptor = -1;
  input.owned = false;
}

std::size_t DescriptorsFree() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= std::numeric_limits<std::size_t>::max() / 2) {
    return std::numeric_limits<std::size_t>::max() / 2;
  }
  const auto slots = static_cast<std::size_t>(limit.rlim_cur);
  if (slots > kCountedLimit) return slots / 2;
  std::size_t open_now = 0;
  for (std::size_t descriptor = 0; descriptor < slots; ++descriptor) {
    if (fcntl(static_cast<int>(descriptor), F_GETFD) != -1) ++open_now;
  }
  return slots > open_now ? slots - open_now : 0;
}

#endif

}  // namespace brevimo_tool
