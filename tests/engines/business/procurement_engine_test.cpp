/*
 * Checks the procurement approval chain. process_approval takes a PO's amount, current status,
 * approver tier and action, and returns the new status, a finality flag, a message and a
 * signature. Because the signature is a SHA-256 over a text that ends in the time of the call, it
 * is checked by searching every millisecond between two clock readings taken around the call. The
 * tier that each amount needs comes from determine_required_tier. The tests also check that status
 * names convert to text and back. PrintTo makes failing expectations print a status as its name
 * and number.
 */
#include "brevimo/procurement_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/secure_auth_engine.h"

namespace brevimo {

// Lets failures name the status, including values outside the enumeration.
void PrintTo(ApprovalStatus status, std::ostream* os) {
  *os << ProcurementEngine::status_to_string(status) << " (" << static_cast<std::int32_t>(status)
      << ")";
}

namespace {

using S = ApprovalStatus;
// kNine and kMinusOne lie outside the named values. status_to_string renders both as "UNKNOWN",
// and process_approval treats them as final states.
constexpr S kNine = static_cast<S>(9);
constexpr S kMinusOne = static_cast<S>(-1);

// Amounts whose required tier is 1, 2 and 3.
constexpr double kTier1 = 5000000.0;
// kTier2 lies between the 5,000,000 and 50,000,000 bounds that RequiredTier checks, and kTier3
// lies above the second. kTier1 sits exactly on the first bound, which still needs tier 1.
constexpr double kTier2 = 20000000.0;
constexpr double kTier3 = 65000000.0;

// The extreme tiers show that the tier checks compare without wrapping and that rejection messages
// print the full negative number.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Gives wall-clock milliseconds since the epoch, the unit SignedWithin appends to the signing
// text.
std::int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// SignedWithin tells whether |signature| is the SHA-256 of the step's signing
// text for some millisecond between |from| and |to|, both included.
bool SignedWithin(const std::string& signature, const std::string& po_id,
                  const std::string& approver_id, std::int32_t tier, const std::string& action,
                  std::int64_t from, std::int64_t to) {
  // The fixed part of the text, e.g. "PO-VT-77:spv_lapangan:1:APPROVED:". Only the millisecond
  // suffix varies.
  const std::string prefix =
      po_id + ":" + approver_id + ":" + std::to_string(tier) + ":" + action + ":";
  // Hashes once per millisecond in the range, so the cost grows with how long the call took. min
  // and max accept the bounds in either order.
  for (std::int64_t ms = std::min(from, to); ms <= std::max(from, to); ++ms) {
    if (SecureAuthEngine::sha256(prefix + std::to_string(ms)) == signature) {
      return true;
    }
  }
  return false;
}

// Each row makes one call and checks the status, finality and message exactly. It then checks that
// the signature covers the tier and action as passed; the amount and status play no part in the
// signature.
TEST(ProcurementEngineTest, ApprovalChain) {
  static const struct {
    S status;
    std::int32_t tier;
    double amount;
    const char* action;
    S expected;
    // is_final is true both for a finished approval and for a status that takes no approval, so on
    // its own it does not show success.
    bool is_final;
    const char* message;
  } kCases[] = {
      // Supervisor level.
      {S::PENDING_SPV, 0, kTier1, "APPROVED", S::PENDING_SPV, false,
       "Otorisasi ditolak: Minimal wewenang Supervisor (Tier 1)."},
      {S::PENDING_SPV, kInt32Min, kTier1, "APPROVED", S::PENDING_SPV, false,
       "Otorisasi ditolak: Minimal wewenang Supervisor (Tier 1)."},
      {S::PENDING_SPV, 1, kTier1, "APPROVED", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Supervisor."},
      {S::PENDING_SPV, 3, kTier1, "APPROVED", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Supervisor."},
      {S::PENDING_SPV, 1, kTier2, "APPROVED", S::PENDING_MGR, false,
       "PO disetujui Tier 1, berlanjut ke: PENDING_MGR"},
      {S::PENDING_SPV, 3, kTier3, "APPROVED", S::PENDING_MGR, false,
       "PO disetujui Tier 1, berlanjut ke: PENDING_MGR"},
      // Manager level; the required tier is tested for equality with 2.
      {S::PENDING_MGR, 1, kTier2, "APPROVED", S::PENDING_MGR, false,
       "Otorisasi ditolak: Minimal wewenang Manager (Tier 2)."},
      {S::PENDING_MGR, 2, kTier2, "APPROVED", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Unit Manager."},
      {S::PENDING_MGR, 2, kTier3, "APPROVED", S::PENDING_DIR, false,
       "PO disetujui Tier 2, berlanjut ke: PENDING_DIR"},
      {S::PENDING_MGR, 2, kTier1, "APPROVED", S::PENDING_DIR, false,
       "PO disetujui Tier 2, berlanjut ke: PENDING_DIR"},
      {S::PENDING_MGR, kInt32Max, kTier3, "APPROVED", S::PENDING_DIR, false,
       "PO disetujui Tier 2, berlanjut ke: PENDING_DIR"},
      // Director level; the required tier is not tested.
      {S::PENDING_DIR, 2, kTier3, "APPROVED", S::PENDING_DIR, false,
       "Otorisasi ditolak: Minimal wewenang Direktur / CEO (Tier 3)."},
      {S::PENDING_DIR, 3, kTier3, "APPROVED", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Dewan Direksi."},
      {S::PENDING_DIR, 3, kTier1, "APPROVED", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Dewan Direksi."},
      // Final states take no approval.
      {S::DRAFT, 3, kTier1, "APPROVED", S::DRAFT, true, "PO sudah dalam status final: DRAFT"},
      {S::APPROVED, 3, kTier3, "APPROVED", S::APPROVED, true,
       "PO sudah dalam status final: APPROVED"},
      {S::REJECTED, 3, kTier3, "APPROVED", S::REJECTED, true,
       "PO sudah dalam status final: REJECTED"},
      {kNine, 3, kTier3, "APPROVED", kNine, true, "PO sudah dalam status final: UNKNOWN"},
      {kMinusOne, 1, kTier1, "APPROVED", kMinusOne, true, "PO sudah dalam status final: UNKNOWN"},
      // Any action but the exact word REJECTED approves.
      {S::PENDING_SPV, 1, kTier1, "rejected", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Supervisor."},
      {S::PENDING_SPV, 1, kTier1, "REJECTED ", S::APPROVED, true,
       "PO berhasil disetujui sepenuhnya oleh Supervisor."},
      {S::PENDING_MGR, 2, kTier3, "", S::PENDING_DIR, false,
       "PO disetujui Tier 2, berlanjut ke: PENDING_DIR"},
      // REJECTED ends every state, whatever the approver's tier.
      {S::DRAFT, 1, kTier1, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier 1)."},
      {S::PENDING_SPV, 1, kTier1, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier 1)."},
      {S::PENDING_MGR, 0, kTier2, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier 0)."},
      {S::PENDING_DIR, -5, kTier3, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier -5)."},
      {S::APPROVED, 3, kTier3, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier 3)."},
      {S::REJECTED, kInt32Min, kTier3, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier -2147483648)."},
      {kNine, 2, kTier2, "REJECTED", S::REJECTED, true,
       "PO ditolak oleh Supervisor Kebun (Tier 2)."},
  };
  // Fixed ids keep the signing prefix the same across rows, so only the tier and the action vary.
  const std::string po_id = "PO-VT-77";
  const std::string approver_id = "spv_lapangan";
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.status) + " tier " + std::to_string(c.tier) +
                 " amount " + std::to_string(c.amount) + " action '" + c.action + "'");
    // The clock is read before and after the call, so the engine's timestamp falls inside the
    // closed range that SignedWithin searches.
    const std::int64_t before = NowMilliseconds();
    // The notes are not part of the signed text.
    const ApprovalResult r = ProcurementEngine::process_approval(
        po_id, c.amount, c.status, approver_id, "Supervisor Kebun", c.tier, c.action,
        "catatan: tidak ikut ditandatangani");
    const std::int64_t after = NowMilliseconds();
    EXPECT_EQ(r.new_status, c.expected);
    EXPECT_EQ(r.is_final, c.is_final);
    EXPECT_EQ(r.message, c.message);
    // A signature is expected on every row, including refusals and final states, since all rows
    // are checked alike.
    EXPECT_TRUE(SignedWithin(r.signature, po_id, approver_id, c.tier, c.action, before, after))
        << r.signature;
  }
}

// Each bound belongs to the lower tier: 5,000,000 needs tier 1 and 5,000,000.01 needs tier 2, and
// likewise at 50,000,000. NaN and positive infinity both need tier 3, while minus infinity stays
// at tier 1.
TEST(ProcurementEngineTest, RequiredTier) {
  static const struct {
    double amount;
    std::int32_t tier;
  } kCases[] = {
      {-1.0, 1},
      {0.0, 1},
      {5000000.0, 1},
      {5000000.01, 2},
      {50000000.0, 2},
      {50000000.01, 3},
      {std::numeric_limits<double>::quiet_NaN(), 3},
      {std::numeric_limits<double>::infinity(), 3},
      {-std::numeric_limits<double>::infinity(), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(ProcurementEngine::determine_required_tier(c.amount), c.tier);
  }
}

TEST(ProcurementEngineTest, StatusNames) {
  static const struct {
    S status;
    const char* name;
    // The six named statuses round-trip. "UNKNOWN", the name of any out-of-range value, parses
    // back to DRAFT, so string_to_status does not invert status_to_string for those values.
    S parsed;  // string_to_status of |name|
  } kCases[] = {
      {S::DRAFT, "DRAFT", S::DRAFT},
      {S::PENDING_SPV, "PENDING_SPV", S::PENDING_SPV},
      {S::PENDING_MGR, "PENDING_MGR", S::PENDING_MGR},
      {S::PENDING_DIR, "PENDING_DIR", S::PENDING_DIR},
      {S::APPROVED, "APPROVED", S::APPROVED},
      {S::REJECTED, "REJECTED", S::REJECTED},
      {kNine, "UNKNOWN", S::DRAFT},
      {kMinusOne, "UNKNOWN", S::DRAFT},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcurementEngine::status_to_string(c.status), c.name);
    EXPECT_EQ(ProcurementEngine::string_to_status(c.name), c.parsed);
  }
}

// Matching is exact, case-sensitive and untrimmed. A numeric string is not read as an enumerator's
// value, and every miss yields DRAFT, just as a real "DRAFT" does.
TEST(ProcurementEngineTest, StatusParsingIsExact) {
  for (const char* text : {"pending_dir", "Approved", "REJECTED ", " PENDING_SPV", "", "3"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ProcurementEngine::string_to_status(text), S::DRAFT);
  }
}

}  // namespace
}  // namespace brevimo
