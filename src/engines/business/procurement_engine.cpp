#include "brevimo/procurement_engine.h"

#include <cstdint>
#include <string>
#include <utility>

#include "brevimo/secure_auth_engine.h"
#include "common/clock.h"

namespace brevimo {
namespace {

// Upper bounds, in rupiah, of the amounts each tier may release alone.
constexpr double kSupervisorLimit = 5000000.0;
constexpr double kManagerLimit = 50000000.0;

ApprovalResult Outcome(ApprovalStatus status, bool is_final, std::string message,
                       std::string signature) {
  ApprovalResult result;
  result.new_status = status;
  result.is_final = is_final;
  result.message = std::move(message);
  result.signature = std::move(signature);
  return result;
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
  const std::int32_t required = determine_required_tier(amount);
  const std::string tier = std::to_string(approver_tier);

  // Every step is signed, refusals included, so that each attempt leaves a
  // verifiable trace of who acted, how and when.
  std::string signature =
      SecureAuthEngine::sha256(po_id + ":" + approver_id + ":" + tier + ":" + action + ":" +
                               std::to_string(TimeSinceEpoch<std::chrono::milliseconds>()));

  // Only the exact upper-case word rejects; it may end any state.
  if (action == "REJECTED") {
    return Outcome(ApprovalStatus::REJECTED, true,
                   "PO ditolak oleh " + approver_name + " (Tier " + tier + ").",
                   std::move(signature));
  }

  // An approval moves the PO up at most one level, however senior the approver.
  switch (current_status) {
    case ApprovalStatus::PENDING_SPV:
      if (approver_tier < 1) {
        return Outcome(current_status, false,
                       "Otorisasi ditolak: Minimal wewenang Supervisor (Tier 1).",
                       std::move(signature));
      }
      if (required == 1) {
        return Outcome(ApprovalStatus::APPROVED, true,
                       "PO berhasil disetujui sepenuhnya oleh Supervisor.", std::move(signature));
      }
      return Outcome(ApprovalStatus::PENDING_MGR, false,
                     "PO disetujui Tier 1, berlanjut ke: PENDING_MGR", std::move(signature));
    case ApprovalStatus::PENDING_MGR:
      if (approver_tier < 2) {
        return Outcome(current_status, false,
                       "Otorisasi ditolak: Minimal wewenang Manager (Tier 2).",
                       std::move(signature));
      }
      if (required == 2) {
        return Outcome(ApprovalStatus::APPROVED, true,
                       "PO berhasil disetujui sepenuhnya oleh Unit Manager.", std::move(signature));
      }
      return Outcome(ApprovalStatus::PENDING_DIR, false,
                     "PO disetujui Tier 2, berlanjut ke: PENDING_DIR", std::move(signature));
    case ApprovalStatus::PENDING_DIR:
      if (approver_tier < 3) {
        return Outcome(current_status, false,
                       "Otorisasi ditolak: Minimal wewenang Direktur / CEO (Tier 3).",
                       std::move(signature));
      }
      return Outcome(ApprovalStatus::APPROVED, true,
                     "PO berhasil disetujui sepenuhnya oleh Dewan Direksi.", std::move(signature));
    case ApprovalStatus::DRAFT:
    case ApprovalStatus::APPROVED:
    case ApprovalStatus::REJECTED:
      break;
  }
  // DRAFT, APPROVED, REJECTED and values outside the enumeration take no
  // approval.
  return Outcome(current_status, true,
                 "PO sudah dalam status final: " + status_to_string(current_status),
                 std::move(signature));
}

}  // namespace brevimo
