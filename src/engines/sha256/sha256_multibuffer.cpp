// The many-message SHA-256 and HMAC-SHA-256: a job manager over the lanes
// of a multi-buffer kernel (Sha256MultiBuffer), and the one-call forms
// built on it.
//
// Each lane holds one message: its hash state (a column of the kernel's lane
// words), the caller's current piece, and a block of its own for what does
// not come in whole blocks (a piece's partial last block, the padding). A
// step hands the kernel, for every lane with data, the next run of whole
// blocks (straight from the caller's piece, or from the lane's own block)
// and compresses as many blocks as the shortest run holds; a lane whose run
// is used up then plans its next one. A message ends with its padding
// (FIPS 180-4, section 5.1.1) and, for HMAC, one more block: the outer pad
// state over the inner hash (RFC 2104), run in the lanes like any other.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "brevimo/crypto.h"
#include "engines/common/fips180_functions.h"
#include "engines/sha256/sha256_internal.h"

namespace brevimo {
namespace crypto {
namespace internal {
namespace {

enum class Stage : std::uint8_t {
  kFree,     // no message
  kMessage,  // taking the message's pieces
  kPadding,  // its last run, the padding, is planned
  kOuter,    // HMAC: the outer block is planned
};

struct Lane {
  Stage stage = Stage::kFree;
  bool needs_data = false;
  bool last = false;  // the piece held ends the message
  std::uint64_t tag = 0;
  std::uint64_t length = 0;  // bytes of the message so far, modulo 2^64
  // The caller's piece, from the first byte not yet planned.
  const std::uint8_t* piece = nullptr;
  std::size_t piece_left = 0;
  // The blocks handed to the kernel next: in the piece or in |block|.
  const std::uint8_t* run = nullptr;
  std::size_t run_blocks = 0;
  // A partial block, or the last bytes with the padding (two blocks at
  // most), or the HMAC outer block.
  std::uint8_t block[2 * kSha256BlockSize];
  std::size_t buffered = 0;
};

}  // namespace

// Sha256MultiContext is the job manager of Sha256MultiBuffer.
class Sha256MultiContext {
 public:
  // |key| null: SHA-256; else HMAC-SHA-256 under the pad states |*key|.
  explicit Sha256MultiContext(const HmacSha256Key* key)
      : wide_(Sha256ActiveMultiKernel()),
        narrow_(Sha256ActiveChainsKernel()),
        single_(Sha256ActiveKernel()),
        hmac_(key != nullptr) {
    if (key != nullptr) key_ = *key;
  }

  std::size_t Lanes() const { return wide_.lanes; }

  bool Idle() const {
    for (std::size_t i = 0; i < Lanes(); ++i) {
      if (lanes_[i].stage != Stage::kFree) return false;
    }
    return true;
  }

  // No lane: what Start returns when every lane is busy.
  static constexpr std::size_t kNoLane = SIZE_MAX;

  std::size_t Start(std::uint64_t tag) {
    for (std::size_t i = 0; i < Lanes(); ++i) {
      Lane& lane = lanes_[i];
      if (lane.stage != Stage::kFree) continue;
      lane.stage = Stage::kMessage;
      lane.needs_data = true;
      lane.last = false;
      lane.tag = tag;
      // HMAC resumes after the inner pad block.
      lane.length = hmac_ ? kSha256BlockSize : 0;
      lane.piece = nullptr;
      lane.piece_left = 0;
      lane.run = nullptr;
      lane.run_blocks = 0;
      lane.buffered = 0;
      const std::uint32_t* initial = hmac_ ? key_.inner : kSha256InitialHash;
      for (std::size_t j = 0; j < 8; ++j) states_.word[j][i] = initial[j];
      return i;
    }
    return kNoLane;
  }

  bool NeedsData(std::size_t lane) const {
    return lane < Lanes() && lanes_[lane].stage == Stage::kMessage && lanes_[lane].needs_data;
  }

  bool Feed(std::size_t index, const std::uint8_t* data, std::size_t length, bool last) {
    if (!NeedsData(index) || (data == nullptr && length > 0)) return false;
    Lane& lane = lanes_[index];
    lane.needs_data = false;
    lane.last = last;
    lane.piece = data;
    lane.piece_left = length;
    lane.length += length;
    return true;
  }

  bool Abandon(std::size_t index) {
    if (index >= Lanes() || lanes_[index].stage == Stage::kFree) return false;
    Free(index);
    return true;
  }

  std::size_t Run(Sha256MultiBuffer::Result* results) {
    std::size_t finished = 0;
    bool asks_for_data = false;
    for (std::size_t i = 0; i < Lanes(); ++i) asks_for_data |= Plan(i);
    while (finished == 0 && !asks_for_data) {
      std::size_t count = SIZE_MAX;
      for (std::size_t i = 0; i < Lanes(); ++i) {
        if (lanes_[i].run_blocks > 0) count = std::min(count, lanes_[i].run_blocks);
      }
      if (count == SIZE_MAX) break;  // no lane has data
      Compress(count);
      for (std::size_t i = 0; i < Lanes(); ++i) {
        Lane& lane = lanes_[i];
        if (lane.run_blocks == 0) continue;
        lane.run += count * kSha256BlockSize;
        lane.run_blocks -= count;
        if (lane.run_blocks > 0) continue;
        if (lane.stage == Stage::kMessage) {
          asks_for_data |= Plan(i);
        } else if (lane.stage == Stage::kPadding && hmac_) {
          PlanOuterBlock(i);
        } else {
          results[finished].tag = lane.tag;
          StoreDigest(i, results[finished].digest);
          ++finished;
          Free(i);
        }
      }
    }
    return finished;
  }

 private:
  // Plan gives lane |index|, when it takes pieces and has no run planned,
  // its next run of whole blocks. Returns true when, instead, its piece is
  // used up and it needs the next one.
  bool Plan(std::size_t index) {
    Lane& lane = lanes_[index];
    if (lane.stage != Stage::kMessage || lane.needs_data || lane.run_blocks > 0) return false;
    if (lane.buffered > 0) {
      // Complete the partial block from the piece.
      const std::size_t take = std::min(lane.piece_left, kSha256BlockSize - lane.buffered);
      if (take > 0) std::memcpy(lane.block + lane.buffered, lane.piece, take);
      lane.buffered += take;
      Advance(lane, take);
      if (lane.buffered == kSha256BlockSize) {
        lane.buffered = 0;
        lane.run = lane.block;
        lane.run_blocks = 1;
        return false;
      }
    } else if (lane.piece_left >= kSha256BlockSize) {
      // Whole blocks straight from the caller's piece. At the end of the
      // message the last whole block stays behind when it fits beside the
      // padding: the two then go to the kernel in one run, which counts for
      // short messages.
      std::size_t whole = lane.piece_left / kSha256BlockSize;
      if (lane.last && lane.piece_left % kSha256BlockSize < 56) --whole;
      if (whole > 0) {
        lane.run = lane.piece;
        lane.run_blocks = whole;
        Advance(lane, whole * kSha256BlockSize);
        return false;
      }
    }
    if (lane.buffered == 0 && lane.piece_left > 0) {
      // Less than a block, or at the end a block and less than 56 bytes.
      std::memcpy(lane.block, lane.piece, lane.piece_left);
      lane.buffered = lane.piece_left;
      Advance(lane, lane.piece_left);
    }
    // Only the bytes in the lane's own block are left.
    if (!lane.last) {
      lane.needs_data = true;
      return true;
    }
    PlanPadding(lane);
    return false;
  }

  static void Advance(Lane& lane, std::size_t bytes) {
    lane.piece_left -= bytes;
    // Avoid arithmetic on a null pointer with an empty piece.
    lane.piece = lane.piece_left > 0 ? lane.piece + bytes : nullptr;
  }

  // PlanPadding appends the bit 1, zeros up to 56 bytes modulo 64, then the
  // length in bits as a 64-bit big-endian integer (FIPS 180-4, section
  // 5.1.1), after the buffered bytes (fewer than 120): one block or two.
  static void PlanPadding(Lane& lane) {
    const std::size_t blocks = lane.buffered < 56 ? 1 : 2;
    std::uint8_t* end = lane.block + blocks * kSha256BlockSize;
    lane.block[lane.buffered] = 0x80;
    std::memset(lane.block + lane.buffered + 1, 0, blocks * kSha256BlockSize - lane.buffered - 9);
    const std::uint64_t bit_length = lane.length << 3;  // lengths wrap modulo 2^64
    fips180::StoreBigEndian64(bit_length, end - 8);
    lane.buffered = 0;
    lane.stage = Stage::kPadding;
    lane.run = lane.block;
    lane.run_blocks = blocks;
  }

  // PlanOuterBlock turns lane |index|'s inner hash into the outer block of
  // HMAC: from the outer pad state, the inner hash, 0x80, zeros and the
  // length of 64 + 32 bytes in bits.
  void PlanOuterBlock(std::size_t index) {
    Lane& lane = lanes_[index];
    std::uint32_t inner_hash[8];
    for (std::size_t j = 0; j < 8; ++j) {
      inner_hash[j] = states_.word[j][index];
      states_.word[j][index] = key_.outer[j];
    }
    StoreBigEndianWords(inner_hash, 8, lane.block);
    secure_wipe(inner_hash, sizeof(inner_hash));
    std::memset(lane.block + kSha256DigestSize, 0, kSha256BlockSize - kSha256DigestSize);
    lane.block[kSha256DigestSize] = 0x80;
    lane.block[62] = 0x03;  // (64 + 32) bytes = 768 bits = 0x0300
    lane.stage = Stage::kOuter;
    lane.run = lane.block;
    lane.run_blocks = 1;
  }

  // StoreDigest writes the state of lane |index| as 32 big-endian bytes.
  void StoreDigest(std::size_t index, Sha256Digest& digest) const {
    for (std::size_t j = 0; j < 8; ++j) {
      const std::uint32_t word = states_.word[j][index];
      digest[4 * j] = static_cast<std::uint8_t>(word >> 24);
      digest[4 * j + 1] = static_cast<std::uint8_t>(word >> 16);
      digest[4 * j + 2] = static_cast<std::uint8_t>(word >> 8);
      digest[4 * j + 3] = static_cast<std::uint8_t>(word);
    }
  }

  // Free makes lane |index| free. Its block and state keep the last
  // message's bytes until the next message overwrites them or the object
  // wipes its storage at the end.
  void Free(std::size_t index) {
    Lane& lane = lanes_[index];
    lane.stage = Stage::kFree;
    lane.needs_data = false;
    lane.piece = nullptr;
    lane.piece_left = 0;
    lane.run = nullptr;
    lane.run_blocks = 0;
  }

  // Compress runs |count| blocks on every lane with a run planned. A wide
  // kernel takes as long whatever number of its lanes is busy; the kernel
  // of the one-message path (a few interleaved streams) takes time by the
  // block. With one busy lane, or few enough that the narrow kernel gets
  // through them sooner, they go there: on an AMD EPYC of family 26, one
  // step of the 16 AVX-512 lanes takes about as long as eight blocks on the
  // three SHA-extension streams.
  void Compress(std::size_t count) {
    // Only the kernel's own lanes are read, and all of them: no need to
    // clear the rest.
    const std::uint8_t* blocks[kSha256MaxLanes];
    std::size_t busy[kSha256MaxLanes];
    std::size_t used = 0;
    for (std::size_t i = 0; i < Lanes(); ++i) {
      blocks[i] = lanes_[i].run_blocks > 0 ? lanes_[i].run : nullptr;
      if (blocks[i] != nullptr) busy[used++] = i;
    }
    if (used == 1) {
      std::uint32_t state[8];
      for (std::size_t j = 0; j < 8; ++j) state[j] = states_.word[j][busy[0]];
      single_.compress_blocks(state, blocks[busy[0]], count);
      for (std::size_t j = 0; j < 8; ++j) states_.word[j][busy[0]] = state[j];
      return;
    }
    if (&narrow_ == &wide_ || used > wide_.lanes / 2) {
      wide_.compress_lanes(states_, blocks, count);
      return;
    }
    // The busy lanes' states move to the first lanes of the narrow kernel,
    // a group at a time, and back.
    for (std::size_t first = 0; first < used; first += narrow_.lanes) {
      const std::size_t group = std::min(narrow_.lanes, used - first);
      Sha256LaneWords narrow_states = {};
      const std::uint8_t* narrow_blocks[kSha256MaxLanes] = {};
      for (std::size_t k = 0; k < group; ++k) {
        const std::size_t lane = busy[first + k];
        for (std::size_t j = 0; j < 8; ++j) narrow_states.word[j][k] = states_.word[j][lane];
        narrow_blocks[k] = blocks[lane];
      }
      narrow_.compress_lanes(narrow_states, narrow_blocks, count);
      for (std::size_t k = 0; k < group; ++k) {
        const std::size_t lane = busy[first + k];
        for (std::size_t j = 0; j < 8; ++j) states_.word[j][lane] = narrow_states.word[j][k];
      }
    }
  }

  const Sha256MultiKernel& wide_;    // many messages
  const Sha256MultiKernel& narrow_;  // a few: the one-message path's kernel
  const Sha256Kernel& single_;       // one
  const bool hmac_;
  HmacSha256Key key_ = {};
  Sha256LaneWords states_ = {};
  Lane lanes_[kSha256MaxLanes];
};

}  // namespace internal

namespace {

internal::Sha256MultiContext& ContextIn(unsigned char* storage) {
  return *std::launder(reinterpret_cast<internal::Sha256MultiContext*>(storage));
}

const internal::Sha256MultiContext& ContextIn(const unsigned char* storage) {
  return *std::launder(reinterpret_cast<const internal::Sha256MultiContext*>(storage));
}

}  // namespace

Sha256MultiBuffer::Sha256MultiBuffer() {
  // The public header reserves room for the job manager without seeing it;
  // these hold wherever it is built.
  static_assert(sizeof(internal::Sha256MultiContext) <= kContextSize,
                "raise Sha256MultiBuffer::kContextSize");
  static_assert(alignof(internal::Sha256MultiContext) <= 8,
                "raise the alignment of Sha256MultiBuffer::context_");
  static_assert(kMaxLanes == internal::kSha256MaxLanes, "one maximum of lanes");
  new (context_) internal::Sha256MultiContext(nullptr);
}

Sha256MultiBuffer::Sha256MultiBuffer(const std::uint8_t* key, std::size_t key_length) {
  internal::HmacSha256Key states =
      internal::PrepareHmacSha256Key(internal::Sha256ActiveKernel(), key, key_length);
  new (context_) internal::Sha256MultiContext(&states);
  secure_wipe(&states, sizeof(states));
}

Sha256MultiBuffer::~Sha256MultiBuffer() {
  // Every hash state, key state and buffered byte lives in the storage.
  static_assert(std::is_trivially_destructible<internal::Sha256MultiContext>::value,
                "Sha256MultiBuffer never runs the job manager's destructor");
  secure_wipe(context_, sizeof(context_));
}

std::size_t Sha256MultiBuffer::lanes() const { return ContextIn(context_).Lanes(); }

bool Sha256MultiBuffer::idle() const { return ContextIn(context_).Idle(); }

std::optional<std::size_t> Sha256MultiBuffer::start(std::uint64_t tag) {
  const std::size_t lane = ContextIn(context_).Start(tag);
  if (lane == internal::Sha256MultiContext::kNoLane) return std::nullopt;
  return lane;
}

bool Sha256MultiBuffer::needs_data(std::size_t lane) const {
  return ContextIn(context_).NeedsData(lane);
}

bool Sha256MultiBuffer::feed(std::size_t lane, const std::uint8_t* data, std::size_t length,
                             bool last) {
  return ContextIn(context_).Feed(lane, data, length, last);
}

std::size_t Sha256MultiBuffer::run(Result* results) { return ContextIn(context_).Run(results); }

bool Sha256MultiBuffer::abandon(std::size_t lane) { return ContextIn(context_).Abandon(lane); }

namespace {

// HashAll hashes whole messages with |hasher|: each is one last piece, so
// no lane ever asks for more; a lane that frees takes the next message.
void HashAll(internal::Sha256MultiContext& hasher, const std::uint8_t* const* messages,
             const std::size_t* lengths, std::size_t count, Sha256Digest* digests) {
  Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
  std::size_t next = 0;
  while (next < count || !hasher.Idle()) {
    for (; next < count; ++next) {
      const std::size_t lane = hasher.Start(next);
      if (lane == internal::Sha256MultiContext::kNoLane) break;
      hasher.Feed(lane, messages[next], lengths[next], true);
    }
    const std::size_t finished = hasher.Run(done);
    for (std::size_t i = 0; i < finished; ++i) digests[done[i].tag] = done[i].digest;
  }
}

}  // namespace

void sha256_many(const std::uint8_t* const* messages, const std::size_t* lengths, std::size_t count,
                 Sha256Digest* digests) {
  Sha256MultiBuffer hasher;
  HashAll(ContextIn(hasher.context_), messages, lengths, count, digests);
}

void hmac_sha256_many(const std::uint8_t* key, std::size_t key_length,
                      const std::uint8_t* const* messages, const std::size_t* lengths,
                      std::size_t count, Sha256Digest* macs) {
  Sha256MultiBuffer hasher(key, key_length);
  HashAll(ContextIn(hasher.context_), messages, lengths, count, macs);
}

}  // namespace crypto
}  // namespace brevimo
