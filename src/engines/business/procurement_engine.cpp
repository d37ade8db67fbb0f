// One step of the purchase-order approval chain: supervisor, manager,
// director, each step signed.
#include "brevimo/procurement_engine.h"

#include <cstdint>
#include <string>
#include <utility>

#include "brevimo/secure_auth_engine.h"
#include "engines/common/clock.h"

namespace brevimo {
namespace {

// Upper bounds, in rupiah, of the amounts each tier may release alone.
constexpr double kSupervisorLimit = 5000000.0;
constexpr double kManagerLimit = 50000000.0;

// Level is one pending level of the chain: the tier that may approve it,
// where an approval moves the PO when more tiers are needed, and the words
// of a refusal, of the final approval and of a move up.
struct Level {
  std::int32_t tier;
  ApprovalStatus next;
  const char* refusal;
  const char* approved_by;
  const char* moved_up;
};

constexpr Level kSupervisorLevel = {1, ApprovalStatus::PENDING_MGR,
                                    "Otorisasi ditolak: Minimal wewenang Supervisor (Tier 1).",
                                    "PO berhasil disetujui sepenuhnya oleh Supervisor.",
                                    "PO disetujui Tier 1, berlanjut ke: PENDING_MGR"};
constexpr Level kManagerLevel = {2, ApprovalStatus::PENDING_DIR,
                                 "Otorisasi ditolak: Minimal wewenang Manager (Tier 2).",
                                 "PO berhasil disetujui sepenuhnya oleh Unit Manager.",
                                 "PO disetujui Tier 2, berlanjut ke: PENDING_DIR"};
// The top of the chain: an approval there is always final.
constexpr Level kDirectorLevel = {3, ApprovalStatus::APPROVED,
                                  "Otorisasi ditolak: Minimal wewenang Direktur / CEO (Tier 3).",
                                  "PO berhasil disetujui sepenuhnya oleh Dewan Direksi.", ""};

// LevelOf returns the level a PO waits at, or nothing for a state that
// takes no approval (DRAFT, APPROVED, REJECTED, values outside the
// enumeration).
const Level* LevelOf(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::PENDING_SPV:
      return &kSupervisorLevel;
    case ApprovalStatus::PENDING_MGR:
      return &kManagerLevel;
    case ApprovalStatus::PENDING_DIR:
      return &kDirectorLevel;
    case ApprovalStatus::DRAFT:
    case ApprovalStatus::APPROVED:
    case ApprovalStatus::REJECTED:
      break;
  }
  return nullptr;
}

ApprovalResult Outcome(ApprovalStatus status, bool is_final, std::string message,
                       std::string signature) {
  ApprovalResult result;
  result.new_status = status;
  result.is_final = is_final;
  result.message = std::move(message);
  result.signature = std::move(signature);
  return result;
}

// SignStep signs one step, refusals included, so that each attempt leaves a
// verifiable trace of who acted, how and when.
std::string SignStep(const std::string& po_id, const std::string& approver_id,
                     const std::string& tier, const std::string& action) {
  return SecureAuthEngine::sha256(po_id + ":" + approver_id + ":" + tier + ":" + action + ":" +
                                  std::to_string(TimeSinceEpoch<std::chrono::milliseconds>()));
}

// Approve is an approval at |level|. It moves the PO up at most one level,
// however senior the approver; it ends the chain when the PO's required
// tier is this level's (at the top, always).
ApprovalResult Approve(const Level& level, ApprovalStatus current_status, std::int32_t required,
                       std::int32_t approver_tier, std::string signature) {
  if (approver_tier < level.tier) {
    return Outcome(current_status, false, level.refusal, std::move(signature));
  }
  if (level.next == ApprovalStatus::APPROVED || required == level.tier) {
    return Outcome(ApprovalStatus::APPROVED, true, level.approved_by, std::move(signature));
  }
  return Outcome(level.next, false, level.moved_up, std::move(signature));
}

}  // namespace

std::int32_t ProcurementEngine::determine_required_tier(double amount) {
  // Written so that NaN, which fails every comparison, lands in the top tier.
  if (amount <= kSupervisorLimit) return 1;
  if (amount <= kManagerLimit) return 2;
  return 3;
}

std::string ProcurementEngine::status_to_string(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::DRAFT:
      return "DRAFT";
    case ApprovalStatus::PENDING_SPV:
      return "PENDING_SPV";
    case ApprovalStatus::PENDING_MGR:
      return "PENDING_MGR";
    case ApprovalStatus::PENDING_DIR:
      return "PENDING_DIR";
    case ApprovalStatus::APPROVED:
      return "APPROVED";
    case ApprovalStatus::REJECTED:
      return "REJECTED";
  }
  return "UNKNOWN";  // any other stored value
}

ApprovalStatus ProcurementEngine::string_to_status(const std::string& text) {
  if (text == "PENDING_SPV") return ApprovalStatus::PENDING_SPV;
  if (text == "PENDING_MGR") return ApprovalStatus::PENDING_MGR;
  if (text == "PENDING_DIR") return ApprovalStatus::PENDING_DIR;
  if (text == "APPROVED") return ApprovalStatus::APPROVED;
  if (text == "REJECTED") return ApprovalStatus::REJECTED;
  return ApprovalStatus::DRAFT;
}

ApprovalResult ProcurementEngine::process_approval(
    const std::string& po_id, double amount, ApprovalStatus current_status,
    const std::string& approver_id, const std::string& approver_name, std::int32_t approver_tier,
    const std::string& action, const std::string& /*notes*/) {
  const std::string tier = std::to_string(approver_tier);
  std::string signature = SignStep(po_id, approver_id, tier, action);

  // Only the exact upper-case word rejects; it may end any state.
  if (action == "REJECTED") {
    return Outcome(ApprovalStatus::REJECTED, true,
                   "PO ditolak oleh " + approver_name + " (Tier " + tier + ").",
                   std::move(signature));
  }
  if (const Level* level = LevelOf(current_status)) {
    return Approve(*level, current_status, determine_required_tier(amount), approver_tier,
                   std::move(signature));
  }
  return Outcome(current_status, true,
                 "PO sudah dalam status final: " + status_to_string(current_status),
                 std::move(signature));
}

}  // namespace brevimo
