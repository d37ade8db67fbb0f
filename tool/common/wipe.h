// Clearing the tool's copies of secrets (passwords, keys, one-time-code
// secrets) before their memory is freed, with the engines' secure_wipe.
#ifndef BREVIMO_TOOL_COMMON_WIPE_H_
#define BREVIMO_TOOL_COMMON_WIPE_H_

#include "brevimo/crypto.h"

namespace brevimo_tool {

// Wipe overwrites every byte a string or vector holds, its spare capacity
// included, with zeros, and empties it.
template <typename Container>
void Wipe(Container& secret) {
  secret.resize(secret.capacity());  // never reallocates; makes the spare bytes ours to write
  brevimo::crypto::secure_wipe(secret.data(),
                               secret.size() * sizeof(typename Container::value_type));
  secret.clear();
}

// WipeOnExit wipes a string or vector when it ends, whichever way its scope
// is left. The container must outlive it.
template <typename Container>
class WipeOnExit {
 public:
  explicit WipeOnExit(Container& secret) : secret_(secret) {}
  ~WipeOnExit() { Wipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Container& secret_;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_WIPE_H_
