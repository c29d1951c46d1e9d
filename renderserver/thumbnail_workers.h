#pragma once

#include "foundation/stream_storage.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace pdf {
class TWorkerPool;
}

namespace renderserver {

// What the thumbnails made at once may hold. The server as a whole keeps within cap; a thumbnail
// starts only while the process's memory leaves reserve free for it and for each one still
// running, so the workers together stay within it. One thumbnail may always run: a server that
// is already past the cap makes them one after another, as a single thread would.
struct ThumbnailMemory {
    std::size_t cap = std::size_t{300} << 20;
    // What one thumbnail may add: a decoded picture at the engine's image cap, with its page.
    std::size_t reserve = std::size_t{64} << 20;
    // The bytes the process holds now; by default its resident set.
    std::function<std::size_t()> inUse;
};

// The process's resident set in bytes (0 when it cannot be read).
std::size_t ResidentBytes();

// Makes every job take gives, on the pool's workers and the calling thread at once, until take
// gives none (it decides what may still start: a waiting page ends the run) and every thumbnail
// begun has ended. make must be safe to call from several threads. What make throws reaches the
// caller after the run.
void MakeThumbnails(pdf::TWorkerPool &pool, const std::function<std::optional<foundation::TStreamStorage>()> &take,
                    const std::function<void(const foundation::TStreamStorage &job)> &make,
                    const ThumbnailMemory &memory);

}  // namespace renderserver
