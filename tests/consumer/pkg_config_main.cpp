// Built with the flags of `pkg-config --cflags --libs brevimo` alone: hashes
// "abc" in two pieces with the streaming API and prints the RFC 6238 code
// at time 59 (SHA-1, 8 digits).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <brevimo/crypto.h>
#include <brevimo/otp.h>

int main() {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  brevimo::crypto::Sha256 hash;
  hash.update(abc, 1);
  hash.update(abc + 1, 2);
  for (const std::uint8_t byte : hash.finish()) std::printf("%02x", byte);
  std::printf("\n");

  const std::string secret = "12345678901234567890";
  const std::optional<std::string> code =
      brevimo::otp::totp_code(std::vector<std::uint8_t>(secret.begin(), secret.end()), 59, 30, 8,
                              brevimo::otp::OtpAlgorithm::kSha1);
  std::printf("%s\n", code ? code->c_str() : "none");
  return 0;
}
