// The portable SHA-256 compression (sha256.cpp) as a multi-buffer kernel of
// one lane: the many-message API works on every CPU, one message after the
// other where nothing faster is available.

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {
namespace {

void PortableCompressLanes(Sha256LaneWords& states, const std::uint8_t* const blocks[],
                           std::size_t count) {
  if (blocks[0] == nullptr || count == 0) return;
  std::uint32_t state[8];
  for (std::size_t j = 0; j < 8; ++j) state[j] = states.word[j][0];
  kSha256PortableKernel.compress_blocks(state, blocks[0], count);
  for (std::size_t j = 0; j < 8; ++j) states.word[j][0] = state[j];
}

void PortablePbkdf2IterationsLanes(const HmacSha256Key& key, Sha256LaneWords& u_words,
                                   Sha256LaneWords& t_words, std::size_t /*used*/,
                                   std::uint64_t count) {
  std::uint32_t u[8];
  std::uint32_t t[8];
  for (std::size_t j = 0; j < 8; ++j) {
    u[j] = u_words.word[j][0];
    t[j] = t_words.word[j][0];
  }
  kSha256PortableKernel.pbkdf2_iterations(key, u, t, count);
  for (std::size_t j = 0; j < 8; ++j) {
    u_words.word[j][0] = u[j];
    t_words.word[j][0] = t[j];
  }
  secure_wipe(u, sizeof(u));
  secure_wipe(t, sizeof(t));
}

}  // namespace

const Sha256MultiKernel kSha256PortableMultiKernel = {1, PortableCompressLanes,
                                                      PortablePbkdf2IterationsLanes};

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
