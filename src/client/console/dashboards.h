// The client's dashboards and panels, drawn on standard output from plain
// records: they read nothing of the client and change nothing in it.
#ifndef VELTARO_CLIENT_CONSOLE_DASHBOARDS_H_
#define VELTARO_CLIENT_CONSOLE_DASHBOARDS_H_

#include <cstddef>
#include <optional>
#include <string>

#include "veltaro/ai_insight.h"
#include "veltaro/backup.h"
#include "veltaro/finance.h"

namespace Veltaro {

// ExecutiveSummary is what the executive dashboard shows: the session, the
// connection status and the sizes of the synchronised lists.
struct ExecutiveSummary {
  std::string display_name;
  std::string role;  // the role's text
  std::string company_id;
  bool online = false;  // a session is in force
  std::size_t attendances = 0;
  std::size_t submissions = 0;
  std::size_t messages = 0;
  // Shown to the confidential roles only; nothing for the others.
  std::optional<std::size_t> whistleblower_reports;
};

// RenderExecutiveSummary draws the executive dashboard.
void RenderExecutiveSummary(const ExecutiveSummary& summary);

// RenderRecoveryPanel draws the disaster-recovery status panel: whether a
// dump is loaded and, if so, its counts.
void RenderRecoveryPanel(const LocalBackupDump& dump);

// RenderFinanceDashboard draws the admin and finance dashboard of |report|,
// in the stream's current number format.
void RenderFinanceDashboard(const EconomicEvaluationReport& report);

// RenderInsightDashboard draws the AI insights dashboard of |insight|:
// accuracy and yield in the stream's current number format; a savings line
// switches the stream to two decimals for good (UseFixedTwoDecimals).
void RenderInsightDashboard(const AIDataInsight& insight);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_CONSOLE_DASHBOARDS_H_
