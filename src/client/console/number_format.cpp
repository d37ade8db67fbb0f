// The one place that switches the number format of an output stream.
#include "client/console/number_format.h"

#include <ios>

namespace Veltaro {

void UseFixedTwoDecimals(std::ostream& out) {
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
  out.precision(2);
}

}  // namespace Veltaro
