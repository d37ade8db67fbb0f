// The file layer's errors as values. The reads for secrets (secret_read.h)
// and the ReadableFile under them return their error, a std::error_code,
// instead of leaving it in errno for the caller to find: the system's
// reason as an errno value (generic_category; on Windows the nearest errno
// value to the system's error), or the layer's own (FileError) where no
// system call failed. A call that also makes a value returns a Result: the
// value, or the error.
#ifndef BREVIMO_FILES_FILE_ERROR_H_
#define BREVIMO_FILES_FILE_ERROR_H_

#include <cerrno>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace brevimo_files {

// FileError is what the layer refuses by itself.
enum class FileError {
  kTooLarge = 1,  // more bytes than the caller's limit
};

// FileErrorCategory names the layer's own errors ("brevimo_files").
const std::error_category& FileErrorCategory();

std::error_code make_error_code(FileError error);

// SystemError is the errno value |number| as an error; EIO for 0, so that
// a failure never reads as success.
inline std::error_code SystemError(int number) {
  return {number != 0 ? number : EIO, std::generic_category()};
}

// Result is the value a call made, or the error that kept it from making
// one.
template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit, so that a call returns either as it is.
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(T value) : value_(std::move(value)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(std::error_code error) : error_(error) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(FileError error) : error_(make_error_code(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // error is why there is no value; none when ok().
  const std::error_code& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::error_code error_;
};

}  // namespace brevimo_files

namespace std {
template <>
struct is_error_code_enum<brevimo_files::FileError> : true_type {};
}  // namespace std

#endif  // BREVIMO_FILES_FILE_ERROR_H_
