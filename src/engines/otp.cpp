// Standard one-time codes (RFC 4226, RFC 6238).
#include "brevimo/otp.h"

namespace brevimo {
namespace otp {

std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view /*text*/) {
  return std::nullopt;
}
std::string base32_encode(const std::uint8_t* /*data*/, std::size_t /*length*/) { return ""; }
std::optional<std::string> hotp_code(const std::vector<std::uint8_t>& /*key*/,
                                     std::uint64_t /*counter*/, int /*digits*/,
                                     OtpAlgorithm /*algorithm*/) {
  return std::nullopt;
}
std::optional<std::string> totp_code(const std::vector<std::uint8_t>& /*key*/,
                                     std::int64_t /*unix_time*/, std::int64_t /*period*/,
                                     int /*digits*/, OtpAlgorithm /*algorithm*/) {
  return std::nullopt;
}
bool verify_totp_code(const std::vector<std::uint8_t>& /*key*/, std::string_view /*code*/,
                      std::int64_t /*unix_time*/, std::int64_t /*period*/, std::int32_t /*window*/,
                      int /*digits*/, OtpAlgorithm /*algorithm*/) {
  return false;
}
std::string generate_secret(std::size_t /*bytes*/) { return ""; }
std::optional<std::string> key_uri(const KeyUriOptions& /*options*/) { return std::nullopt; }
const char* algorithm_name(OtpAlgorithm algorithm) {
  return algorithm == OtpAlgorithm::kSha1 ? "SHA1" : "SHA256";
}
std::optional<OtpAlgorithm> parse_algorithm(std::string_view /*name*/) { return std::nullopt; }

}  // namespace otp
}  // namespace brevimo
