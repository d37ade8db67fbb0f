// The many-message rows of the benchmarks (many_messages_bench.cpp), and
// libipsec-mb's multi-buffer SHA-256 as a peer beside them
// (ipsec_mb_peer.cpp, built only where the library is found).
#ifndef BREVIMO_BENCH_MANY_MESSAGES_BENCH_H_
#define BREVIMO_BENCH_MANY_MESSAGES_BENCH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo_bench {

// ManyMessages is one load: |count| messages of |length| bytes each, every
// message different.
struct ManyMessages {
  const char* name;  // the rows' name, e.g. "sha256_many_16x64KiB"
  std::size_t count;
  std::size_t length;
};

// The loads measured. Each row's bytes are count * length.
inline constexpr ManyMessages kManyMessageLoads[] = {
    {"sha256_many_16x64KiB", 16, 64 * 1024},
    {"sha256_many_1024x4KiB", 1024, 4 * 1024},
    {"sha256_many_16x64B", 16, 64},
};

// MessageBytes holds the bytes of a load, message after message.
std::vector<std::uint8_t> MessageBytes(const ManyMessages& load);

// RegisterManyMessageBenchmarks adds the rows of ours on |path| (the
// many-message loads, and PBKDF2 with a 64-byte output), named after it.
void RegisterManyMessageBenchmarks(brevimo::crypto::internal::Sha256Path path);

// RegisterManyMessagePeerBenchmarks adds OpenSSL's rows (the same messages
// one after another), and libipsec-mb's where it was built in. With
// |peer_sha_extensions| false, libipsec-mb is told not to use the SHA
// extensions (OpenSSL is masked by OPENSSL_ia32cap, read at its start).
void RegisterManyMessagePeerBenchmarks(bool peer_sha_extensions);

// RegisterIpsecMbBenchmarks adds libipsec-mb's rows, one per manager
// (SSE, AVX2, AVX-512) that this CPU runs: "<load>/ipsec-mb-<manager>".
// Returns the library's version, or "" where it is not built in.
std::string RegisterIpsecMbBenchmarks(bool sha_extensions);

// The manager of libipsec-mb whose CPU features match those of |path|, or
// nullptr where none does: ratios against it go in a table of their own.
const char* IpsecMbPeerOf(const std::string& path_name, bool peer_sha_extensions);

}  // namespace brevimo_bench

#endif  // BREVIMO_BENCH_MANY_MESSAGES_BENCH_H_
