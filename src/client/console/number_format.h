// The number format of the amounts the client prints.
#ifndef VELTARO_CLIENT_CONSOLE_NUMBER_FORMAT_H_
#define VELTARO_CLIENT_CONSOLE_NUMBER_FORMAT_H_

#include <ostream>

namespace Veltaro {

// UseFixedTwoDecimals switches |out| to fixed-point notation with exactly two
// decimals (1850 prints as 1850.00). The switch lasts: every later decimal
// written to |out| keeps the format, and nothing in the client switches back.
// The finance operations and the AI dashboard's savings line call it right
// before they print an amount.
void UseFixedTwoDecimals(std::ostream& out);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_CONSOLE_NUMBER_FORMAT_H_
