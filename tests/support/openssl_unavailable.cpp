// The stand-in for a target without OpenSSL: no reference results, so the
// comparisons with OpenSSL skip.
#include "support/openssl_reference.h"

namespace brevimo_test {

bool OpenSslAvailable() { return false; }
std::string OpenSslSha256Hex(const Bytes& /*data*/) { return ""; }
std::string OpenSslHmacSha256Hex(const Bytes& /*key*/, const Bytes& /*message*/) { return ""; }
std::string OpenSslPbkdf2Sha256Hex(const Bytes& /*password*/, const Bytes& /*salt*/,
                                   int /*iterations*/, std::size_t /*length*/) {
  return "";
}
std::string OpenSslSha1Hex(const Bytes& /*data*/) { return ""; }
std::string OpenSslHmacSha1Hex(const Bytes& /*key*/, const Bytes& /*message*/) { return ""; }
std::string OpenSslSha512Hex(const Bytes& /*data*/) { return ""; }
std::string OpenSslHmacSha512Hex(const Bytes& /*key*/, const Bytes& /*message*/) { return ""; }

}  // namespace brevimo_test
