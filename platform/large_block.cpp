#include "platform/large_block.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksOnFree() {
#if defined(__GLIBC__)
    // Setting the threshold at all also stops the library from moving it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockThreshold));
    // Which leaves the heap handing back every 128 KB freed at its top: a reduced scan, the PNG
    // rows of a page and the like were then faulted in afresh for each page (a tenth of a 72 dpi
    // page's CPU). The heap keeps up to kKeptFreeBytes for the next page.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
#endif
}

}  // namespace platform
