// Production cost totals, the economic evaluation and payroll runs.
#include "client/finance/finance_book.h"

namespace Veltaro {
namespace {

// The evaluation works on the estate's standing figures, not on recorded
// cost entries.
constexpr double kTotalProduction = 25000.0;         // Kg or units
constexpr double kTotalProductionCost = 32500000.0;  // rupiah

// Label of a payroll run that has no entry to take its department from.
constexpr char kGeneralLabel[] = "GENERAL";

// DivisorOrOne keeps a ratio defined when its base is zero or negative.
double DivisorOrOne(double value) { return value > 0.0 ? value : 1.0; }

}  // namespace

double TotalProductionCost(const ProductionCostInput& input) {
  return input.labor_cost + input.fuel_cost + input.other_cost_1 + input.other_cost_2 +
         input.other_cost_3;
}

EconomicEvaluationReport EvaluateEconomics(const std::string& company_id,
                                           const std::string& commodity, double market_price) {
  EconomicEvaluationReport report;
  report.company_id = company_id;
  report.commodity = commodity;
  report.total_production = kTotalProduction;
  report.market_price = market_price;
  report.gross_revenue = report.total_production * report.market_price;
  report.total_production_cost = kTotalProductionCost;
  report.net_profit = report.gross_revenue - report.total_production_cost;
  report.margin_percent = report.net_profit / DivisorOrOne(report.gross_revenue) * 100.0;
  report.cost_per_unit = report.total_production_cost / DivisorOrOne(report.total_production);
  report.feasibility_status =
      report.net_profit >= 0.0 ? "PROFITABLE_HEALTHY" : "OPERATIONAL_LOSS_WARNING";
  return report;
}

PayrollRun RunPayroll(const std::vector<DepartmentPayrollEntry>& entries) {
  PayrollRun run;
  // One run covers one department: the first entry names it for all.
  run.department = entries.empty() ? kGeneralLabel : entries.front().department;
  run.division = entries.empty() ? kGeneralLabel : entries.front().division_id;
  run.employees = entries.size();
  for (const DepartmentPayrollEntry& entry : entries) {
    run.total_net_pay += entry.base_wage + entry.premium + entry.allowance - entry.deduction;
  }
  return run;
}

}  // namespace Veltaro
