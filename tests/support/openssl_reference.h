// OpenSSL as an independent reference for the engines' hashes. Test builds
// for a target without OpenSSL (the Windows and arm64 cross builds) link a
// stand-in where OpenSslAvailable() is false; tests that compare against the
// reference then skip visibly, while their known-answer twins still run.
#ifndef BREVIMO_TESTS_SUPPORT_OPENSSL_REFERENCE_H_
#define BREVIMO_TESTS_SUPPORT_OPENSSL_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevimo_test {

using Bytes = std::vector<std::uint8_t>;

// OpenSslAvailable tells whether this test build links OpenSSL.
bool OpenSslAvailable();

// Each returns the lower-case hex result computed by OpenSSL, or "" when
// OpenSSL is not available (or refused the input).
std::string OpenSslSha256Hex(const Bytes& data);
std::string OpenSslHmacSha256Hex(const Bytes& key, const Bytes& message);
std::string OpenSslPbkdf2Sha256Hex(const Bytes& password, const Bytes& salt, int iterations,
                                   std::size_t length = 32);
std::string OpenSslSha1Hex(const Bytes& data);
std::string OpenSslHmacSha1Hex(const Bytes& key, const Bytes& message);
std::string OpenSslSha512Hex(const Bytes& data);
std::string OpenSslHmacSha512Hex(const Bytes& key, const Bytes& message);

}  // namespace brevimo_test

// SKIP_WITHOUT_OPENSSL ends the current test as skipped, saying why, when the
// reference is not linked into this build.
#define SKIP_WITHOUT_OPENSSL()                                 \
  if (!::brevimo_test::OpenSslAvailable())                     \
  GTEST_SKIP() << "OpenSSL is not available for this target; " \
                  "the comparison with it is skipped"

#endif  // BREVIMO_TESTS_SUPPORT_OPENSSL_REFERENCE_H_
