// The reference results, computed by OpenSSL.
#include "support/openssl_reference.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace brevimo_test {
namespace {

// OpenSSL is always given a valid pointer, even for empty input.
const std::uint8_t* DataOf(const Bytes& bytes) {
  // The length passed along with this address is zero whenever it is used, so only its being
  // non-null matters, not the byte it points at.
  static const std::uint8_t kNothing = 0;
  return bytes.empty() ? &kNothing : bytes.data();
}

// Each byte becomes two lower-case digits, high nibble first: 0x3c gives "3c", so a 32-byte
// SHA-256 digest gives 64 characters.
std::string Hex(const unsigned char* data, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0f];
  }
  return text;
}

std::string Digest(const EVP_MD* md, const Bytes& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest reports in |length| how many bytes it wrote (32 for SHA-256, 20 for SHA-1, 64 for
  // SHA-512); a failed call yields "" instead of partial hex.
  if (EVP_Digest(DataOf(data), data.size(), out, &length, md, nullptr) != 1) return "";
  return Hex(out, length);
}

std::string Mac(const EVP_MD* md, const Bytes& key, const Bytes& message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // HMAC signals failure with a null return, which maps to the same "" as a refused input; the key
  // length is narrowed to int as OpenSSL's signature takes it.
  if (HMAC(md, DataOf(key), static_cast<int>(key.size()), DataOf(message), message.size(), out,
           &length) == nullptr) {
    return "";
  }
  return Hex(out, length);
}

}  // namespace

bool OpenSslAvailable() { return true; }

std::string OpenSslSha256Hex(const Bytes& data) { return Digest(EVP_sha256(), data); }

std::string OpenSslHmacSha256Hex(const Bytes& key, const Bytes& message) {
  return Mac(EVP_sha256(), key, message);
}

std::string OpenSslPbkdf2Sha256Hex(const Bytes& password, const Bytes& salt, int iterations,
                                   std::size_t length) {
  // The buffer is sized by the caller, so the hex text has 2 * |length| digits: 64 for the default
  // 32.
  std::vector<unsigned char> key(length);
  // OpenSSL takes the password as const char*, hence the cast; a return other than 1 means the
  // derivation failed.
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(DataOf(password)),
                        static_cast<int>(password.size()), DataOf(salt),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(length), key.data()) != 1) {
    return "";
  }
  return Hex(key.data(), key.size());
}

std::string OpenSslSha1Hex(const Bytes& data) { return Digest(EVP_sha1(), data); }

std::string OpenSslHmacSha1Hex(const Bytes& key, const Bytes& message) {
  return Mac(EVP_sha1(), key, message);
}

std::string OpenSslSha512Hex(const Bytes& data) { return Digest(EVP_sha512(), data); }

std::string OpenSslHmacSha512Hex(const Bytes& key, const Bytes& message) {
  return Mac(EVP_sha512(), key, message);
}

}  // namespace brevimo_test
