// Speed of the streaming SHA-256 and HMAC-SHA-256 classes beside OpenSSL's
// streaming interfaces, in the same run as crypto_bench.cpp (whose main
// prints the ratio table). A message of 1 MiB is fed in pieces of 64 KiB,
// as a program reading a file does, and in pieces of 100 bytes, which keeps
// the partial-block buffering busy. Compare "sha256_stream/ours/..." with
// "sha256/ours/1048576", the one-shot function over the same bytes.
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "brevimo/crypto.h"

namespace {

namespace crypto = brevimo::crypto;

constexpr std::size_t kMessageLength = 1 << 20;

std::vector<std::uint8_t> Message() {
  std::vector<std::uint8_t> bytes(kMessageLength);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(7 + 31 * i);
  return bytes;
}

// Feed calls |update| on the message in pieces of |piece| bytes.
template <typename Update>
void Feed(const std::vector<std::uint8_t>& message, std::size_t piece, Update update) {
  for (std::size_t done = 0; done < message.size(); done += piece) {
    update(message.data() + done, std::min(piece, message.size() - done));
  }
}

void Sha256StreamOurs(benchmark::State& state) {
  const auto message = Message();
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    crypto::Sha256 hash;
    Feed(message, piece,
         [&](const std::uint8_t* data, std::size_t length) { hash.update(data, length); });
    crypto::Sha256Digest digest = hash.finish();
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageLength));
}

void Sha256StreamOpenSsl(benchmark::State& state) {
  const auto message = Message();
  const auto piece = static_cast<std::size_t>(state.range(0));
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  for (auto _ : state) {
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    Feed(message, piece, [&](const std::uint8_t* data, std::size_t length) {
      EVP_DigestUpdate(context, data, length);
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageLength));
}

BENCHMARK(Sha256StreamOurs)->Name("sha256_stream/ours")->Arg(64 << 10)->Arg(100);
BENCHMARK(Sha256StreamOpenSsl)->Name("sha256_stream/openssl")->Arg(64 << 10)->Arg(100);

// HMAC-SHA-256 under a 32-byte key; the key set-up is inside the loop, as
// it is for a program that MACs one file.
void HmacStreamOurs(benchmark::State& state) {
  const auto message = Message();
  const std::vector<std::uint8_t> key(32, 0x4b);
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    crypto::HmacSha256 mac(key.data(), key.size());
    Feed(message, piece,
         [&](const std::uint8_t* data, std::size_t length) { mac.update(data, length); });
    crypto::Sha256Digest digest = mac.finish();
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageLength));
}

void HmacStreamOpenSsl(benchmark::State& state) {
  const auto message = Message();
  const std::vector<std::uint8_t> key(32, 0x4b);
  const auto piece = static_cast<std::size_t>(state.range(0));
  EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end()};
  for (auto _ : state) {
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(hmac);
    EVP_MAC_init(context, key.data(), key.size(), params);
    Feed(message, piece, [&](const std::uint8_t* data, std::size_t length) {
      EVP_MAC_update(context, data, length);
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    EVP_MAC_final(context, digest, &length, sizeof(digest));
    EVP_MAC_CTX_free(context);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MAC_free(hmac);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageLength));
}

BENCHMARK(HmacStreamOurs)->Name("hmac_sha256_stream/ours")->Arg(64 << 10);
BENCHMARK(HmacStreamOpenSsl)->Name("hmac_sha256_stream/openssl")->Arg(64 << 10);

}  // namespace
