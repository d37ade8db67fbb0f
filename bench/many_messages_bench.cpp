// Many messages at once: the many-message API (sha256_many) on each
// compression path beside OpenSSL hashing the same messages one after
// another, and PBKDF2 with a 64-byte output (two blocks, derived in
// parallel lanes) beside the 32-byte rows of crypto_bench.cpp. One thread
// throughout; the ratio tables are printed by crypto_bench.cpp's main.
#include "many_messages_bench.h"

#include <openssl/evp.h>

#include <string>

#include <benchmark/benchmark.h>

namespace brevimo_bench {
namespace {

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;

constexpr std::uint32_t kPbkdf2Iterations = 100000;

// Pointers and lengths of a load's messages within its bytes.
struct MessageList {
  std::vector<std::uint8_t> bytes;
  std::vector<const std::uint8_t*> pointers;
  std::vector<std::size_t> lengths;
};

MessageList ListOf(const ManyMessages& load) {
  MessageList list;
  list.bytes = MessageBytes(load);
  for (std::size_t i = 0; i < load.count; ++i) {
    list.pointers.push_back(list.bytes.data() + i * load.length);
    list.lengths.push_back(load.length);
  }
  return list;
}

std::int64_t LoadBytes(const ManyMessages& load) {
  return static_cast<std::int64_t>(load.count * load.length);
}

void ManyOurs(benchmark::State& state, internal::Sha256Path path, ManyMessages load) {
  if (!internal::Sha256ForcePath(path)) {
    state.SkipWithError("this compression path is not available here");
    return;
  }
  const MessageList list = ListOf(load);
  std::vector<crypto::Sha256Digest> digests(load.count);
  for (auto _ : state) {
    crypto::sha256_many(list.pointers.data(), list.lengths.data(), load.count, digests.data());
    benchmark::DoNotOptimize(digests.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * LoadBytes(load));
  state.counters["lanes"] = static_cast<double>(internal::Sha256ActiveMultiKernel().lanes);
  internal::Sha256ClearForcedPath();
}

void ManyOpenSsl(benchmark::State& state, ManyMessages load) {
  const MessageList list = ListOf(load);
  std::vector<crypto::Sha256Digest> digests(load.count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < load.count; ++i) {
      unsigned int length = 0;
      EVP_Digest(list.pointers[i], list.lengths[i], digests[i].data(), &length, EVP_sha256(),
                 nullptr);
    }
    benchmark::DoNotOptimize(digests.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * LoadBytes(load));
}

// PBKDF2-HMAC-SHA-256 with a 64-byte output; items are iterations, so the
// time per item compares with the 32-byte rows' "pbkdf2_100000/...".
void Pbkdf2LongOurs(benchmark::State& state, internal::Sha256Path path) {
  if (!internal::Sha256ForcePath(path)) {
    state.SkipWithError("this compression path is not available here");
    return;
  }
  const std::string password = "MangoRiverDesks4815!";
  const std::vector<std::uint8_t> salt(32, 4);
  for (auto _ : state) {
    std::uint8_t key[64];
    crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                               password.size(), salt.data(), salt.size(), kPbkdf2Iterations, key,
                               sizeof(key));
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations() * kPbkdf2Iterations);
  internal::Sha256ClearForcedPath();
}

void Pbkdf2LongOpenSsl(benchmark::State& state) {
  const std::string password = "MangoRiverDesks4815!";
  const std::vector<std::uint8_t> salt(32, 4);
  for (auto _ : state) {
    unsigned char key[64];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), static_cast<int>(kPbkdf2Iterations),
                      EVP_sha256(), sizeof(key), key);
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations() * kPbkdf2Iterations);
}

}  // namespace

std::vector<std::uint8_t> MessageBytes(const ManyMessages& load) {
  std::vector<std::uint8_t> bytes(load.count * load.length);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 4093);
  }
  return bytes;
}

void RegisterManyMessageBenchmarks(internal::Sha256Path path) {
  const std::string name = internal::Sha256PathName(path);
  for (const ManyMessages& load : kManyMessageLoads) {
    benchmark::RegisterBenchmark((std::string(load.name) + "/" + name).c_str(), ManyOurs, path,
                                 load);
  }
  benchmark::RegisterBenchmark(("pbkdf2_100000_64B/" + name).c_str(), Pbkdf2LongOurs, path)
      ->Unit(benchmark::kMillisecond);
}

void RegisterManyMessagePeerBenchmarks(bool peer_sha_extensions) {
  for (const ManyMessages& load : kManyMessageLoads) {
    benchmark::RegisterBenchmark((std::string(load.name) + "/openssl").c_str(), ManyOpenSsl, load);
  }
  benchmark::RegisterBenchmark("pbkdf2_100000_64B/openssl", Pbkdf2LongOpenSsl)
      ->Unit(benchmark::kMillisecond);
  const std::string version = RegisterIpsecMbBenchmarks(peer_sha_extensions);
  benchmark::AddCustomContext(
      "ipsec_mb", version.empty() ? "not built in"
                                  : version + (peer_sha_extensions ? ", SHA extensions allowed"
                                                                   : ", IMB_FLAG_SHANI_OFF"));
}

const char* IpsecMbPeerOf(const std::string& path_name, bool peer_sha_extensions) {
  // libipsec-mb uses the SHA extensions in its SSE manager (and, on CPUs
  // that have them and AVX-512, in its AVX-512 one); without them, its
  // AVX2 and AVX-512 managers run SHA-256 in 8 and 16 lanes.
  // With the SHA extensions the pairs are each side's best for them (our
  // path that does not use them stands against a manager that may).
  if (path_name == "sha-extensions" && peer_sha_extensions) return "ipsec-mb-sse";
  if (path_name == "x86-simd" && !peer_sha_extensions) return "ipsec-mb-avx2";
  if (path_name == "x86-avx512") return "ipsec-mb-avx512";
  return nullptr;
}

}  // namespace brevimo_bench
