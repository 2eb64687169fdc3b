#include "conversion/conversion_run.hpp"

namespace migral::conversion {

void runConversion() {}

}  // namespace migral::conversion
