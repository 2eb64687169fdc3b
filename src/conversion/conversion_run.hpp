#pragma once

// The conversion run: the dialogue with the operator and the conversion of every user.

namespace migral::conversion {

void runConversion();

}  // namespace migral::conversion
