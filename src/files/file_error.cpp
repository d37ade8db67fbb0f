// The file layer's own errors, as a category of std::error_code.
#include "files/file_error.h"

#include <string>
#include <system_error>

namespace brevimo_files {
namespace {

class FileErrorCategoryImpl : public std::error_category {
 public:
  const char* name() const noexcept override { return "brevimo_files"; }

  std::string message(int value) const override {
    // Only kTooLarge has its own text; any other value, 0 included, falls through to the fallback
    // below.
    switch (static_cast<FileError>(value)) {
      case FileError::kTooLarge:
        return "larger than allowed";
    }
    return "unknown error";
  }
};

}  // namespace

const std::error_category& FileErrorCategory() {
  // Built once on first use; std::error_code compares categories by address, so every code made
  // here must share this one object.
  static const FileErrorCategoryImpl category;
  return category;
}

std::error_code make_error_code(FileError error) {
  return {static_cast<int>(error), FileErrorCategory()};
}

}  // namespace brevimo_files
