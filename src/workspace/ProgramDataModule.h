#pragma once

namespace orvo {

class TD;

// The program's data module, for its windows: set by start-up (tests set
// their own); none until then. Core code takes the data module as a
// parameter and never includes this header (scripts/check-layers.sh).
extern TD *D;

} // namespace orvo
