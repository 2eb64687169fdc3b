#pragma once

// The I/O layer as a whole: its set-up at start-up and its one end step.

namespace migral::io {

// Sets up the console channels from the standard handles, registers the I/O end step and
// answers interrupts from now on.
void setUpIoLayer();

}  // namespace migral::io
