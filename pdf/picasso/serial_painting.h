#pragma once

#include <functional>

namespace pdf {

// Runs a whole render on a worker of Qt's global thread pool when one is free, and waits for it.
// Qt's raster engine splits every large image or pattern blend across that pool unless the
// painting thread is one of its own workers; for a page render the hand-overs (thread wake-ups,
// semaphores) cost more CPU than the split saves: on pages of hatched plots they took half the
// job's CPU. The pixels are the same either way. Runs the work in place when the caller already
// is a pool worker or no worker is free. Exceptions reach the caller.
void RunWithSerialPainting(const std::function<void()> &work);

}  // namespace pdf
