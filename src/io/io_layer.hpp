#pragma once

// The I/O layer as a whole: its set-up at start-up and its one end step.

namespace migral::io {

// Sets up the console channels from the standard handles and registers the I/O end step.
void setUpIoLayer();

}  // namespace migral::io
