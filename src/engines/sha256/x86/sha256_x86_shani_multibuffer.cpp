// The multi-buffer SHA-256 kernel on the x86 SHA extensions: independent
// messages as interleaved streams, with the same rounds as the single-stream
// kernel (sha256_x86_shani_rounds.inc).
//
// One stream cannot keep the CPU's hash unit busy: each SHA256RNDS2 waits for
// the one before. The rounds of other messages fill those waits, so three
// streams take far less than three times the time of one.
//
// Compiled for those features (-msha -msse4.1 on GCC and Clang): nothing here
// may run before the dispatch has seen them in CPUID (common/cpu_features.cpp). On
// other targets, or without those flags, it reduces to a stub that reports
// the kernel absent from this build.
#include "engines/sha256/sha256_internal.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__SHA__) && defined(__SSE4_1__)
#define BREVIMO_SHA256_SHANI_MULTIBUFFER 1
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
// MSVC offers these intrinsics without any flag.
#define BREVIMO_SHA256_SHANI_MULTIBUFFER 1
#endif

#if defined(BREVIMO_SHA256_SHANI_MULTIBUFFER)
#include "engines/sha256/x86/sha256_x86_shani_rounds.inc"
#endif

namespace brevimo {
namespace crypto {
namespace internal {

#if defined(BREVIMO_SHA256_SHANI_MULTIBUFFER)

namespace {

// Streams: each SHA256RNDS2 waits about four cycles for the one before, and
// the hash unit takes a new one every two or so, with the message
// instructions in between. On an AMD EPYC of family 26, three streams hash
// 16 x 64 KiB in 0.93 of the time of two (doc/performance.md, "Many messages").
constexpr std::size_t kShaniStreams = 3;
static_assert(kShaniStreams >= 1 && kShaniStreams <= 3,
              "the kernel has code for one to three streams");

template <std::size_t N>
using Registers = __m128i[N];

// Each helper below does one thing for every stream S, spelled out by the
// parameter pack so that the arrays of registers are indexed by constants
// only and stay in registers.

// LoadLane and StoreLane move the state of lane |lane| between the
// word-major lane words and the rounds' registers.
BREVIMO_SHA256_INLINE void LoadLane(const Sha256LaneWords& states, std::size_t lane, __m128i& abef,
                                    __m128i& cdgh) {
  std::uint32_t words[8];
  for (std::size_t j = 0; j < 8; ++j) words[j] = states.word[j][lane];
  LoadState(words, abef, cdgh);
}

BREVIMO_SHA256_INLINE void StoreLane(__m128i abef, __m128i cdgh, std::size_t lane,
                                     Sha256LaneWords& states) {
  std::uint32_t words[8];
  StoreState(abef, cdgh, words);
  for (std::size_t j = 0; j < 8; ++j) states.word[j][lane] = words[j];
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void LoadStates(const Sha256LaneWords& states, const std::size_t (&lane)[N],
                                      Registers<N>& abef, Registers<N>& cdgh,
                                      std::index_sequence<S...>) {
  (LoadLane(states, lane[S], abef[S], cdgh[S]), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void StoreStates(const Registers<N>& abef, const Registers<N>& cdgh,
                                       const std::size_t (&lane)[N], Sha256LaneWords& states,
                                       std::index_sequence<S...>) {
  (StoreLane(abef[S], cdgh[S], lane[S], states), ...);
}

// LoadBlock reads the sixteen message words of the block at |block|.
BREVIMO_SHA256_INLINE void LoadBlock(const std::uint8_t* block, __m128i (&w)[4]) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const __m128i* in = reinterpret_cast<const __m128i*>(block);
  w[0] = _mm_shuffle_epi8(_mm_loadu_si128(in), byte_swap);
  w[1] = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byte_swap);
  w[2] = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byte_swap);
  w[3] = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byte_swap);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void LoadBlocks(const std::uint8_t* const (&blocks)[N], std::size_t offset,
                                      __m128i (&w)[N][4], std::index_sequence<S...>) {
  (LoadBlock(blocks[S] + offset, w[S]), ...);
}

// Rounds 4Q to 4Q+3 of every stream, one stream after the other: each
// stream's two SHA256RNDS2 run while the others' wait.
template <std::size_t Q, bool kShortChain, std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void FourRoundsEach(Registers<N>& abef, Registers<N>& cdgh,
                                          __m128i (&w)[N][4], std::index_sequence<S...>) {
  (FourRounds<Q, kShortChain>(abef[S], cdgh[S], w[S]), ...);
}

template <bool kShortChain, std::size_t N, std::size_t... Q>
BREVIMO_SHA256_INLINE void RoundsEach(Registers<N>& abef, Registers<N>& cdgh, __m128i (&w)[N][4],
                                      std::index_sequence<Q...>) {
  (FourRoundsEach<Q, kShortChain>(abef, cdgh, w, std::make_index_sequence<N>{}), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void CopyEach(Registers<N>& abef_to, Registers<N>& cdgh_to,
                                    const Registers<N>& abef, const Registers<N>& cdgh,
                                    std::index_sequence<S...>) {
  ((abef_to[S] = abef[S], cdgh_to[S] = cdgh[S]), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void AddEach(Registers<N>& abef, Registers<N>& cdgh,
                                   const Registers<N>& abef_in, const Registers<N>& cdgh_in,
                                   std::index_sequence<S...>) {
  ((abef[S] = _mm_add_epi32(abef[S], abef_in[S]), cdgh[S] = _mm_add_epi32(cdgh[S], cdgh_in[S])),
   ...);
}

// CompressStreams runs |count| blocks on the |N| lanes listed in |lane|.
template <std::size_t N>
void CompressStreams(Sha256LaneWords& states, const std::size_t (&lane)[N],
                     const std::uint8_t* const (&blocks)[N], std::size_t count) {
  constexpr auto kEach = std::make_index_sequence<N>{};
  __m128i abef[N];
  __m128i cdgh[N];
  LoadStates(states, lane, abef, cdgh, kEach);
  for (std::size_t i = 0; i < count; ++i) {
    __m128i w[N][4];
    LoadBlocks(blocks, 64 * i, w, kEach);
    __m128i abef_in[N];
    __m128i cdgh_in[N];
    CopyEach(abef_in, cdgh_in, abef, cdgh, kEach);
    RoundsEach<false>(abef, cdgh, w, std::make_index_sequence<16>{});
    AddEach(abef, cdgh, abef_in, cdgh_in, kEach);
  }
  StoreStates(abef, cdgh, lane, states, kEach);
}

void ShaExtensionsCompressLanes(Sha256LaneWords& states, const std::uint8_t* const blocks[],
                                std::size_t count) {
  if (count == 0) return;
  std::size_t lane[3] = {};
  const std::uint8_t* active[3] = {};
  std::size_t used = 0;
  for (std::size_t i = 0; i < kShaniStreams; ++i) {
    if (blocks[i] == nullptr) continue;
    lane[used] = i;
    active[used] = blocks[i];
    ++used;
  }
  switch (used) {
    case 1:
      CompressStreams<1>(states, {lane[0]}, {active[0]}, count);
      break;
    case 2:
      CompressStreams<2>(states, {lane[0], lane[1]}, {active[0], active[1]}, count);
      break;
    case 3:
      if constexpr (kShaniStreams >= 3) {
        CompressStreams<3>(states, {lane[0], lane[1], lane[2]}, {active[0], active[1], active[2]},
                           count);
      }
      break;
    default:
      break;
  }
}

// The PBKDF2 loop of the single-stream kernel, for N blocks of one key at
// once: the pad states, each stream's U and T stay in registers from the
// first iteration to the last.
template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void FirstFourRoundsOfDigestEach(Registers<N>& abef, Registers<N>& cdgh,
                                                       const Registers<N>& digest_abef,
                                                       const Registers<N>& digest_cdgh,
                                                       __m128i (&w)[N][4],
                                                       std::index_sequence<S...>) {
  (FirstFourRoundsOfDigest(abef[S], cdgh[S], digest_abef[S], digest_cdgh[S], w[S]), ...);
}

template <std::size_t N>
BREVIMO_SHA256_INLINE void CompressDigestEach(Registers<N>& abef, Registers<N>& cdgh,
                                              const Registers<N>& digest_abef,
                                              const Registers<N>& digest_cdgh, __m128i (&w)[N][4]) {
  constexpr auto kEach = std::make_index_sequence<N>{};
  __m128i abef_in[N];
  __m128i cdgh_in[N];
  CopyEach(abef_in, cdgh_in, abef, cdgh, kEach);
  FirstFourRoundsOfDigestEach(abef, cdgh, digest_abef, digest_cdgh, w, kEach);
  RoundsEach<true>(abef, cdgh, w,
                   std::index_sequence<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>{});
  AddEach(abef, cdgh, abef_in, cdgh_in, kEach);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void SetEach(Registers<N>& to, __m128i value, std::index_sequence<S...>) {
  ((to[S] = value), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void PaddingEach(__m128i (&w)[N][4], __m128i low, __m128i high,
                                       std::index_sequence<S...>) {
  ((w[S][2] = low, w[S][3] = high), ...);
}

template <std::size_t N, std::size_t... S>
BREVIMO_SHA256_INLINE void XorEach(Registers<N>& to, const Registers<N>& from,
                                   std::index_sequence<S...>) {
  ((to[S] = _mm_xor_si128(to[S], from[S])), ...);
}

template <std::size_t N>
void Pbkdf2Streams(const HmacSha256Key& key, Sha256LaneWords& u, Sha256LaneWords& t,
                   std::uint64_t count) {
  constexpr auto kEach = std::make_index_sequence<N>{};
  std::size_t lane[N];
  for (std::size_t s = 0; s < N; ++s) lane[s] = s;
  __m128i inner_abef, inner_cdgh, outer_abef, outer_cdgh;
  LoadState(key.inner, inner_abef, inner_cdgh);
  LoadState(key.outer, outer_abef, outer_cdgh);
  __m128i u_abef[N], u_cdgh[N], t_abef[N], t_cdgh[N];
  LoadStates(u, lane, u_abef, u_cdgh, kEach);
  LoadStates(t, lane, t_abef, t_cdgh, kEach);
  const __m128i padding_low = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u));
  const __m128i padding_high = _mm_set_epi32(static_cast<int>(kPbkdf2MessageBits), 0, 0, 0);
  for (std::uint64_t i = 0; i < count; ++i) {
    __m128i w[N][4];
    PaddingEach(w, padding_low, padding_high, kEach);
    __m128i abef[N];
    __m128i cdgh[N];
    SetEach(abef, inner_abef, kEach);
    SetEach(cdgh, inner_cdgh, kEach);
    CompressDigestEach(abef, cdgh, u_abef, u_cdgh, w);  // the inner hash of each U

    PaddingEach(w, padding_low, padding_high, kEach);
    SetEach(u_abef, outer_abef, kEach);
    SetEach(u_cdgh, outer_cdgh, kEach);
    CompressDigestEach(u_abef, u_cdgh, abef, cdgh, w);  // each next U

    XorEach(t_abef, u_abef, kEach);
    XorEach(t_cdgh, u_cdgh, kEach);
  }
  StoreStates(u_abef, u_cdgh, lane, u, kEach);
  StoreStates(t_abef, t_cdgh, lane, t, kEach);
}

void ShaExtensionsPbkdf2IterationsLanes(const HmacSha256Key& key, Sha256LaneWords& u,
                                        Sha256LaneWords& t, std::size_t used, std::uint64_t count) {
  if constexpr (kShaniStreams >= 3) {
    if (used >= 3) return Pbkdf2Streams<3>(key, u, t, count);
  }
  if (used >= 2) return Pbkdf2Streams<2>(key, u, t, count);
  Pbkdf2Streams<1>(key, u, t, count);
}

const Sha256MultiKernel kShaExtensionsMultiKernel = {kShaniStreams, ShaExtensionsCompressLanes,
                                                     ShaExtensionsPbkdf2IterationsLanes};

}  // namespace

const Sha256MultiKernel* Sha256ShaExtensionsMultiKernel() { return &kShaExtensionsMultiKernel; }

#else  // !BREVIMO_SHA256_SHANI_MULTIBUFFER

// Not an x86 build, or one without the SHA-extension flags.
const Sha256MultiKernel* Sha256ShaExtensionsMultiKernel() { return nullptr; }

#endif  // BREVIMO_SHA256_SHANI_MULTIBUFFER

}  // namespace internal
}  // namespace crypto
}  // namespace brevimo
