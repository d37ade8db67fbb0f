// Descriptors for reading, per platform; the fallbacks are plain C++.
#include "system/descriptors.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "files/windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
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

#if defined(_WIN32)

using brevimo_files::WidenUtf8;

// The C runtime gives every program its three standard descriptors.
void ReserveStandardDescriptors() {}

std::FILE* OpenForReading(const std::string& utf8_name, int& error_number) {
  errno = 0;
  std::FILE* file = _wfopen(WidenUtf8(utf8_name).c_str(), L"rbN");  // N: not inherited
  if (file == nullptr) error_number = errno != 0 ? errno : ENOENT;
  return file;
}

// Streams are what the C runtime limits: 512 unless raised.
std::size_t DescriptorsLeft() {
  const int streams = _getmaxstdio();
  return streams > 3 ? static_cast<std::size_t>(streams - 3) : 0;
}

FileKind KindOfFile(const std::string& utf8_name, int& error_number) {
  struct _stat64 status {};
  // The C runtime's reasons for a failed stat are not always those of a
  // failed open: the open tells.
  (void)error_number;
  if (_wstat64(WidenUtf8(utf8_name).c_str(), &status) != 0) return FileKind::kUnknown;
  if ((status.st_mode & _S_IFMT) != _S_IFREG) return FileKind::kOther;
  return status.st_size > 0 ? FileKind::kRegular : FileKind::kSizeless;
}

#else  // POSIX

namespace {

// Beyond this many descriptors left, the tool's workers (at most 1024 of
// 16 files each) never come near the limit, and the descriptors in use are
// not counted.
constexpr std::size_t kPlenty = std::size_t{1} << 15;

// DescriptorsOpen counts the process's open descriptors below |slots|.
std::size_t DescriptorsOpen(std::size_t slots) {
#if defined(__linux__)
  // One directory read rather than a call per descriptor.
  if (DIR* directory = opendir("/proc/self/fd")) {
    std::size_t count = 0;
    while (const dirent* entry = readdir(directory)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(directory);
    return count > 0 ? count - 1 : 0;  // not the directory's own
  }
#endif
  std::size_t count = 0;
  for (std::size_t descriptor = 0; descriptor < slots; ++descriptor) {
    if (fcntl(static_cast<int>(descriptor), F_GETFD) != -1) ++count;
  }
  return count;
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

std::FILE* OpenForReading(const std::string& utf8_name, int& error_number) {
#if defined(__GLIBC__)
  // glibc's "e" opens with O_CLOEXEC, and fopen spares the fcntl with which
  // fdopen checks the descriptor's mode: one system call fewer a file, which
  // shows over many small files.
  std::FILE* opened = std::fopen(utf8_name.c_str(), "rbe");
  if (opened == nullptr) {
    error_number = errno;
    return nullptr;
  }
  if (fileno(opened) > 2) return opened;
  std::fclose(opened);  // no placeholders (no /dev/null): the path below
#endif
  int descriptor = open(utf8_name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error_number = errno;
    return nullptr;
  }
  if (descriptor <= 2) {
    // Only where the placeholders could not be opened (no /dev/null).
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    error_number = errno;
    close(descriptor);
    if (moved < 0) return nullptr;
    descriptor = moved;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    error_number = errno;
    close(descriptor);
  }
  return file;
}

std::size_t DescriptorsLeft() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kPlenty) {
    return kPlenty;
  }
  const auto slots = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t open_now = DescriptorsOpen(slots);
  return slots > open_now ? slots - open_now : 0;
}

FileKind KindOfFile(const std::string& utf8_name, int& error_number) {
  struct stat status {};
  if (stat(utf8_name.c_str(), &status) != 0) {
    // The reasons an open would meet on the same path; for others (an
    // interrupted call, say) the open tells.
    const int reason = errno;
    if (reason != ENOENT && reason != ENOTDIR && reason != ENAMETOOLONG && reason != ELOOP &&
        reason != EACCES) {
      return FileKind::kUnknown;
    }
    error_number = reason;
    return FileKind::kMissing;
  }
  if (!S_ISREG(status.st_mode)) return FileKind::kOther;
  return status.st_size > 0 ? FileKind::kRegular : FileKind::kSizeless;
}

#endif

}  // namespace brevimo_tool
