#include "platform/large_block.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksOnFree() {
#if defined(__GLIBC__)
    // Setting the threshold at all also stops the library from moving it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockThreshold));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapTop));
#endif
}

void LimitHeapArenas(int arenas) {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

}  // namespace platform
