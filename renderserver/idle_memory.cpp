/*
 * Lets kept files and heap memory go while the server idles: Tick asks every forgetter each time
 * and trims at most once per idle spell.
 */
#include "renderserver/idle_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace renderserver {

void TIdleMemory::Tick(platform::Clock::Duration idle) {
    for (const auto &forget : forget_)
        if (forget)
            forget(kUnusedFor);
    // Serving again clears trimmed_, so the next idle spell trims once more.
    if (idle < kIdleFor) {
        trimmed_ = false;
        return;
    }
    if (!trimmed_ && trim_)
        trim_();
    trimmed_ = true;
}

void TrimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace renderserver
