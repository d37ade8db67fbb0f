// Forcing a SHA-256 compression path for the length of a scope, for the
// tests, the fuzz targets and the constant-time driver.
#ifndef BREVIMO_TESTS_SUPPORT_SHA256_FORCED_PATH_H_
#define BREVIMO_TESTS_SUPPORT_SHA256_FORCED_PATH_H_

#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {

// ScopedSha256Path forces a path for its lifetime.
class ScopedSha256Path {
 public:
  explicit ScopedSha256Path(Sha256Path path) : forced_(Sha256ForcePath(path)) {}
  ~ScopedSha256Path() { Sha256ClearForcedPath(); }
  ScopedSha256Path(const ScopedSha256Path&) = delete;
  ScopedSha256Path& operator=(const ScopedSha256Path&) = delete;

  // forced tells whether the path was available and is now in use.
  bool forced() const { return forced_; }

 private:
  bool forced_;
};

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_TESTS_SUPPORT_SHA256_FORCED_PATH_H_
