// The horizontal rules that frame the client's dashboards and panels, each
// 73 characters and a line feed.
#ifndef VELTARO_CLIENT_CONSOLE_DASHBOARD_RULES_H_
#define VELTARO_CLIENT_CONSOLE_DASHBOARD_RULES_H_

namespace Veltaro {

// kRule opens and closes a dashboard and sets its title apart.
inline constexpr char kRule[] =
    "=========================================================================\n";
// kThinRule divides the sections of a dashboard or a panel.
inline constexpr char kThinRule[] =
    "-------------------------------------------------------------------------\n";
static_assert(sizeof(kRule) == 73 + 2 && sizeof(kThinRule) == 73 + 2,
              "a dashboard rule is 73 characters");

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_CONSOLE_DASHBOARD_RULES_H_
