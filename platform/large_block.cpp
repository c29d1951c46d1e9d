#include "platform/large_block.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksOnFree() {
#if defined(__GLIBC__)
    // Setting the threshold at all also stops the library from moving it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockThreshold));
#endif
}

}  // namespace platform
