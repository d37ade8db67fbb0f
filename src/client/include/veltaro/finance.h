// The records of the admin and finance workflows: production costs, their
// economic evaluation, wage rates and department payrolls.
#ifndef VELTARO_FINANCE_H_
#define VELTARO_FINANCE_H_

#include <cstdint>
#include <string>

namespace Veltaro {

struct ProductionCostInput {
  std::string cost_id;
  std::string block_id;
  std::string extra_text;  // read by no operation
  std::string commodity;
  double labor_cost = 0.0;
  double fuel_cost = 0.0;
  double other_cost_1 = 0.0;
  double other_cost_2 = 0.0;
  double other_cost_3 = 0.0;
  double extra_amount = 0.0;  // read by no operation
};

struct EconomicEvaluationReport {
  std::string company_id;
  std::string commodity;
  double total_production = 0.0;
  double market_price = 0.0;
  double gross_revenue = 0.0;
  double total_production_cost = 0.0;
  double net_profit = 0.0;
  double margin_percent = 0.0;
  double cost_per_unit = 0.0;
  std::string feasibility_status;
};

struct PayRateConfig {
  std::string rate_id;
  std::string division_id;
  std::string department;
  std::string rate_name;
  std::string rate_unit;
  double rate_amount = 0.0;
  std::string cargo_type;
};

struct DepartmentPayrollEntry {
  std::string entry_id;
  std::string division_id;
  std::string department;
  std::string period;  // YYYY-MM
  std::string employee_id;
  std::string employee_name;
  std::int32_t days_worked = 0;
  double output_quantity = 0.0;
  double base_wage = 0.0;
  double premium = 0.0;
  double allowance = 0.0;
  double deduction = 0.0;
  double net_pay = 0.0;  // as the caller states it; not read
};

}  // namespace Veltaro

#endif  // VELTARO_FINANCE_H_
