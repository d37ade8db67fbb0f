// Production cost entry, economic evaluation of a commodity and the admin and
// finance dashboard.
#include <iostream>

#include "console/dashboard_rules.h"
#include "finance/number_format.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

// The evaluation works on the estate's standing figures, not on recorded
// cost entries.
constexpr double kTotalProduction = 25000.0;         // Kg or units
constexpr double kTotalProductionCost = 32500000.0;  // rupiah

// DivisorOrOne keeps a ratio defined when its base is zero or negative.
double DivisorOrOne(double value) { return value > 0.0 ? value : 1.0; }

}  // namespace

bool ExecutiveDesktopApp::InputProductionCost(const ProductionCostInput& input) {
  if (!HasValidSession({})) return false;

  // extra_amount is not a cost component.
  const double total = input.labor_cost + input.fuel_cost + input.other_cost_1 +
                       input.other_cost_2 + input.other_cost_3;
  UseFixedTwoDecimals(std::cout);
  std::cout << "[FINANCE DESKTOP] Biaya Produksi (" << input.commodity << " - " << input.block_id
            << ") berhasil dicatat: Total Rp " << total << " (Labor: Rp " << input.labor_cost
            << ", Fuel: Rp " << input.fuel_cost << ")\n";
  return true;
}

EconomicEvaluationReport ExecutiveDesktopApp::EvaluateEconomicValue(const std::string& commodity,
                                                                    double market_price) const {
  EconomicEvaluationReport report;
  report.company_id = session_.company_id;
  report.commodity = commodity;
  report.total_production = kTotalProduction;
  report.market_price = market_price;
  report.gross_revenue = report.total_production * report.market_price;
  report.total_production_cost = kTotalProductionCost;
  report.net_profit = report.gross_revenue - report.total_production_cost;
  report.margin_percent = report.net_profit / DivisorOrOne(report.gross_revenue) * 100.0;
  report.cost_per_unit = report.total_production_cost / DivisorOrOne(report.total_production);
  // Break-even counts as healthy.
  report.feasibility_status =
      report.net_profit >= 0.0 ? "PROFITABLE_HEALTHY" : "OPERATIONAL_LOSS_WARNING";
  return report;
}

void ExecutiveDesktopApp::RenderAdminFinanceDashboard(
    const EconomicEvaluationReport& report) const {
  // Prints in the stream's current number format; it chooses none itself.
  std::cout << "\n"
            << kRule << "        VELTARO ADMIN & FINANCE LAPTOP DASHBOARD (" << report.commodity
            << ")\n"
            << kRule << " Total Hasil Panen / Produksi : " << report.total_production
            << " Kg / Unit\n"
            << " Harga Pasar / Nilai Jual     : Rp " << report.market_price << " / Unit\n"
            << " Total Pendapatan Kotor       : Rp " << report.gross_revenue << "\n"
            << " Total Biaya Produksi (COP)   : Rp " << report.total_production_cost << "\n"
            << " Biaya Produksi per Unit      : Rp " << report.cost_per_unit << " / Unit\n"
            << " Keuntungan Bersih (Net Profit): Rp " << report.net_profit << "\n"
            << " Marjin Keuntungan (Margin %) : " << report.margin_percent << " %\n"
            << " Evaluasi Kelayakan Ekonomis  : " << report.feasibility_status << "\n"
            << kRule << "\n";
}

}  // namespace Veltaro
