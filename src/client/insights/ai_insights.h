// AI data processing: the canned insight of each analysis type.
#ifndef VELTARO_CLIENT_INSIGHTS_AI_INSIGHTS_H_
#define VELTARO_CLIENT_INSIGHTS_AI_INSIGHTS_H_

#include <string>

#include "veltaro/ai_insight.h"

namespace Veltaro {

// RunCannedAnalysis returns the insight of a new job of |analysis_type|: an
// "ai_job_" id from the clock, the accuracy every job reports, and the fixed
// result of the type, matched exactly (case and blanks count); any other
// type, the empty one included, gets the general summary. Prints nothing.
AIDataInsight RunCannedAnalysis(const std::string& analysis_type);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_INSIGHTS_AI_INSIGHTS_H_
