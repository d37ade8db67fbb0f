// The public incremental SHA-256 and HMAC-SHA-256: thin shells over the
// engines' internal hasher and HMAC key states, kept in place in the object.
#include <cstring>
#include <new>
#include <type_traits>

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_context.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
Sha256::Sha256() {
  // The public header reserves room for the internal hasher without seeing
  // it; these hold wherever the hasher is built.
  static_assert(sizeof(internal::Sha256Context) <= kContextSize, "raise Sha256::kContextSize");
  static_assert(alignof(internal::Sha256Context) <= 8, "raise the alignment of Sha256::context_");
  static_assert(std::is_trivially_destructible<internal::Sha256Context>::value,
                "Sha256 never runs the internal hasher's destructor");
  new (context_) internal::Sha256Context();
}

Sha256::Sha256(const std::uint32_t state[8], std::uint64_t bytes_so_far) {
  new (context_) internal::Sha256Context(state, bytes_so_far);
}

Sha256::Sha256(const Sha256& other) { new (context_) internal::Sha256Context(other.context()); }

Sha256& Sha256::operator=(const Sha256& other) {
  // The hasher is trivially destructible: making a new one in the same
  // storage ends the old one.
  if (this != &other) new (context_) internal::Sha256Context(other.context());
  return *this;
}

Sha256::~Sha256() { secure_wipe(context_, sizeof(context_)); }

internal::Sha256Context& Sha256::context() {
  return *std::launder(reinterpret_cast<internal::Sha256Context*>(context_));
}

const internal::Sha256Context& Sha256::context() const {
  return *std::launder(reinterpret_cast<const internal::Sha256Context*>(context_));
}

void Sha256::update(const std::uint8_t* data, std::size_t length) {
  context().Update(data, length);
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest;
  context().Finish(digest.data());
  return digest;
}

void Sha256::finish_words(std::uint32_t digest[8]) { context().FinishWords(digest); }

HmacSha256::HmacSha256(const std::uint8_t* key, std::size_t key_length) {
  internal::HmacSha256Key states =
      internal::PrepareHmacSha256Key(internal::Sha256ActiveKernel(), key, key_length);
  inner_ = Sha256(states.inner, kSha256BlockSize);
  std::memcpy(outer_, states.outer, sizeof(outer_));
  secure_wipe(&states, sizeof(states));
}

HmacSha256::~HmacSha256() { secure_wipe(outer_, sizeof(outer_)); }

void HmacSha256::update(const std::uint8_t* data, std::size_t length) {
  inner_.update(data, length);
}

Sha256Digest HmacSha256::finish() {
  std::uint32_t inner_hash[8];
  inner_.finish_words(inner_hash);
  internal::HmacSha256Key states = {};  // only the outer state is used
  std::memcpy(states.outer, outer_, sizeof(outer_));
  std::uint32_t words[8];
  internal::FinishHmacSha256(internal::Sha256ActiveKernel(), states, inner_hash, words);
  Sha256Digest mac;
  internal::StoreBigEndianWords(words, 8, mac.data());
  secure_wipe(&states, sizeof(states));
  return mac;
}

}  // namespace crypto
}  // namespace brevimo
