// FUZZ_CHECK: a property every fuzz input must keep. A violation prints the
// condition and aborts, so libFuzzer saves the input as a finding.
#ifndef BREVIMO_FUZZ_FUZZ_CHECK_H_
#define BREVIMO_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

#endif  // BREVIMO_FUZZ_FUZZ_CHECK_H_
