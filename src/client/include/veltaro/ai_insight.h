// The outcome of one AI data-processing job.
#ifndef VELTARO_AI_INSIGHT_H_
#define VELTARO_AI_INSIGHT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace Veltaro {

struct AIDataInsight {
  std::string job_id;
  std::string analysis_type;
  std::int32_t anomaly_count = 0;
  double forecast_yield = 0.0;
  double estimated_savings = 0.0;
  double accuracy_percent = 98.5;
  std::string summary;
  std::vector<std::string> recommendations;
};

}  // namespace Veltaro

#endif  // VELTARO_AI_INSIGHT_H_
