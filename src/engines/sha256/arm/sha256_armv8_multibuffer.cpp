// The multi-buffer SHA-256 kernel on the SHA-2 instructions of the ARMv8
// cryptographic extension: independent messages as two interleaved streams,
// with the same rounds as the single-stream kernel
// (sha256_armv8_rounds.inc). Each SHA256H waits for the one before; the
// rounds of the other stream fill those waits.
//
// Compiled for that extension (-march=armv8-a+crypto on GCC and Clang; MSVC
// offers the intrinsics without a flag): nothing here may run before the
// dispatch has seen the operating system report the instructions
// (common/cpu_features.cpp). On other targets, or without the flag, it reduces to a
// stub that reports the kernel absent from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__) && \
    (defined(__ARM_FEATURE_SHA2) || defined(__ARM_FEATURE_CRYPTO))
#define BREVIMO_SHA256_ARMV8_MULTIBUFFER 1
#elif defined(_MSC_VER) && !defined(__clang__) && defined(_M_ARM64)
#define BREVIMO_SHA256_ARMV8_MULTIBUFFER 1
#endif

#if defined(BREVIMO_SHA256_ARMV8_MULTIBUFFER)
#include "engines/sha256/arm/sha256_armv8_rounds.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_ARMV8_MULTIBUFFER)

namespace {

constexpr std::size_t kArmv8Streams = 2;

// Each helper below does one thing for every stream S, spelled out by the
// parameter pack so that the arrays of registers are indexed by constants
// only and stay in registers.

BREVIMO_SHA256_INLINE State LoadLane(const Sha256LaneWords& states, std::size_t lane) {
  std::uint32_t words[8];
  for (std::size_t j = 0; j < 8; ++j) words[j] = states.word[j][lane];
  return LoadState(words);
}

BREVIMO_SHA256_INLINE void StoreLane(State s, std::size_t lane, Sha256LaneWords& states) {
  std::uint32_t words[8];
  StoreState(s, words);
  for (std::size_t j = 0; j < 8; ++j) states.word[j][lane] = words[j];
}

// LoadBlock reads the sixteen message words of the block at |block|: the
// words are big-endian, so the bytes of each are reversed.
BREVIMO_SHA256_INLINE void LoadBlock(const std::uint8_t* block, uint32x4_t (&w)[4]) {
  w[0] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(block)));
  w[1] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(block + 16)));
  w[2] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(block + 32)));
  w[3] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(block + 48)));
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void LoadStates(const Sha256LaneWords& states, const std::size_t (&lane)[N],
                                      State (&s)[N], std::index_sequence<S...>) {
  ((s[S] = LoadLane(states, lane[S])), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void StoreStates(const State (&s)[N], const std::size_t (&lane)[N],
                                       Sha256LaneWords& states, std::index_sequence<S...>) {
  (StoreLane(s[S], lane[S], states), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void LoadBlocks(const std::uint8_t* const (&blocks)[N], std::size_t offset,
                                      uint32x4_t (&w)[N][4], std::index_sequence<S...>) {
  (LoadBlock(blocks[S] + offset, w[S]), ...);
}

// Rounds 4Q to 4Q+3 of every stream, one stream after the other.
template <std::size_t Q, std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void FourRoundsEach(State (&s)[N], uint32x4_t (&w)[N][4],
                                          std::index_sequence<S...>) {
  (FourRounds<Q>(s[S], w[S]), ...);
}

template <std::size_t N, std::size_t... Q>
BREVIMO_SHA256_INLINE void RoundsEach(State (&s)[N], uint32x4_t (&w)[N][4],
                                      std::index_sequence<Q...>) {
  (FourRoundsEach<Q>(s, w, std::make_index_sequence<N>{}), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void AddEach(State (&s)[N], const State (&in)[N], std::index_sequence<S...>) {
  ((s[S].abcd = vaddq_u32(s[S].abcd, in[S].abcd), s[S].efgh = vaddq_u32(s[S].efgh, in[S].efgh)),
   ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void SetEach(State (&to)[N], const State (&from)[N],
                                   std::index_sequence<S...>) {
  ((to[S] = from[S]), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void SetEach(State (&to)[N], State value, std::index_sequence<S...>) {
  ((to[S] = value), ...);
}

// CompressEach compresses one block of every stream, its words in |w|.
template <std::size_t N>
BREVIMO_SHA256_INLINE void CompressEach(State (&s)[N], uint32x4_t (&w)[N][4]) {
  State in[N];
  SetEach(in, s, std::make_index_sequence<N>{});
  RoundsEach(s, w, std::make_index_sequence<16>{});
  AddEach(s, in, std::make_index_sequence<N>{});
}

// CompressStreams runs |count| blocks on the |N| lanes listed in |lane|.
template <std::size_t N>
void CompressStreams(Sha256LaneWords& states, const std::size_t (&lane)[N],
                     const std::uint8_t* const (&blocks)[N], std::size_t count) {
  constexpr auto kEach = std::make_index_sequence<N>{};
  State s[N];
  LoadStates(states, lane, s, kEach);
  for (std::size_t i = 0; i < count; ++i) {
    uint32x4_t w[N][4];
    LoadBlocks(blocks, 64 * i, w, kEach);
    CompressEach(s, w);
  }
  StoreStates(s, lane, states, kEach);
}

void Armv8CompressLanes(Sha256LaneWords& states, const std::uint8_t* const blocks[],
                        std::size_t count) {
  if (count == 0) return;
  if (blocks[0] != nullptr && blocks[1] != nullptr) {
    CompressStreams<2>(states, {0, 1}, {blocks[0], blocks[1]}, count);
  } else if (blocks[0] != nullptr) {
    CompressStreams<1>(states, {0}, {blocks[0]}, count);
  } else if (blocks[1] != nullptr) {
    CompressStreams<1>(states, {1}, {blocks[1]}, count);
  }
}

// The PBKDF2 loop of the single-stream kernel for N blocks of one key at
// once: the pad states and each stream's U and T stay in registers from the
// first iteration to the last; a digest is already in message order, so it
// feeds the next block as it is.
template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void MessagesOfDigests(const State (&digest)[N], uint32x4_t padding_low,
                                             uint32x4_t padding_high, uint32x4_t (&w)[N][4],
                                             std::index_sequence<S...>) {
  ((w[S][0] = digest[S].abcd, w[S][1] = digest[S].efgh, w[S][2] = padding_low,
    w[S][3] = padding_high),
   ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void XorEach(State (&t)[N], const State (&u)[N], std::index_sequence<S...>) {
  ((t[S].abcd = veorq_u32(t[S].abcd, u[S].abcd), t[S].efgh = veorq_u32(t[S].efgh, u[S].efgh)), ...);
}

template <std::size_t N>
void Pbkdf2Streams(const HmacSha256Key& key, Sha256LaneWords& u_words, Sha256LaneWords& t_words,
                   std::uint64_t count) {
  static constexpr std::uint32_t kPadding[8] = {0x80000000, 0, 0, 0, 0, 0, 0, kPbkdf2MessageBits};
  constexpr auto kEach = std::make_index_sequence<N>{};
  std::size_t lane[N];
  for (std::size_t i = 0; i < N; ++i) lane[i] = i;
  const State inner = LoadState(key.inner);
  const State outer = LoadState(key.outer);
  const uint32x4_t padding_low = vld1q_u32(kPadding);
  const uint32x4_t padding_high = vld1q_u32(kPadding + 4);
  State u[N];
  State t[N];
  LoadStates(u_words, lane, u, kEach);
  LoadStates(t_words, lane, t, kEach);
  for (std::uint64_t i = 0; i < count; ++i) {
    uint32x4_t w[N][4];
    MessagesOfDigests(u, padding_low, padding_high, w, kEach);
    State inner_hash[N];
    SetEach(inner_hash, inner, kEach);
    CompressEach(inner_hash, w);

    MessagesOfDigests(inner_hash, padding_low, padding_high, w, kEach);
    SetEach(u, outer, kEach);
    CompressEach(u, w);

    XorEach(t, u, kEach);
  }
  StoreStates(u, lane, u_words, kEach);
  StoreStates(t, lane, t_words, kEach);
}

void Armv8Pbkdf2IterationsLanes(const HmacSha256Key& key, Sha256LaneWords& u, Sha256LaneWords& t,
                                std::size_t used, std::uint64_t count) {
  if (used >= 2) {
    Pbkdf2Streams<2>(key, u, t, count);
  } else {
    Pbkdf2Streams<1>(key, u, t, count);
  }
}

const Sha256MultiKernel kArmv8MultiKernel = {kArmv8Streams, Armv8CompressLanes,
                                             Armv8Pbkdf2IterationsLanes};

}  // namespace

const Sha256MultiKernel* Sha256Armv8MultiKernel() { return &kArmv8MultiKernel; }

#else  // !BREVIMO_SHA256_ARMV8_MULTIBUFFER

// Not an arm64 build, or one without the cryptographic-extension flag.
const Sha256MultiKernel* Sha256Armv8MultiKernel() { return nullptr; }

#endif  // BREVIMO_SHA256_ARMV8_MULTIBUFFER

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
