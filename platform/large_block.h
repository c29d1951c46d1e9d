#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace platform {

// Makes the heap hand every block of kLargeBlockThreshold bytes or more back to the system when it
// is freed. By default the C library raises that threshold to the size of each large block freed,
// so a page bitmap or decoded image freed after one page is kept in the heap, next to small blocks
// that pin it, and the process's memory grows page after page. Called once at a program's start.
inline constexpr std::size_t kLargeBlockThreshold = std::size_t{1} << 20;
// The free memory the heap keeps at its top before handing it back: with the threshold fixed the C
// library no longer raises it either, and at its default of 128 KB a document's decoding, which
// frees and takes again blocks just under the large-block size, had its pages handed back and
// faulted in again all the time (a manual's first outline took ten times its later ones).
inline constexpr std::size_t kKeptHeapTop = std::size_t{4} << 20;
void ReturnLargeBlocksOnFree();

// At most arenas heaps for the process's threads; called before any thread starts. Each heap keeps
// what its threads freed, so a program whose worker threads take turns holds that many times the
// memory it needs.
void LimitHeapArenas(int arenas);

// An allocator for large pixel buffers: blocks of 1.5 MB and more are rounded up to 2 MB, aligned
// to it and marked for transparent huge pages, so filling a page bitmap takes one page fault per
// 2 MB instead of one per 4 KB (a 72 dpi A4 page, just under 2 MB, took 490). Smaller blocks come
// from the ordinary heap.
template <class T>
struct TLargeBlockAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kHugeFrom = kHugePage / 4 * 3;

    TLargeBlockAllocator() = default;
    template <class U>
    TLargeBlockAllocator(const TLargeBlockAllocator<U> &) {}

    T *allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - kHugePage)
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeFrom)
            return std::allocator<T>().allocate(n);
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void *p = std::aligned_alloc(kHugePage, rounded);
        if (!p)
            throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) {
        if (n * sizeof(T) < kHugeFrom)
            std::allocator<T>().deallocate(p, n);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const TLargeBlockAllocator<U> &) const {
        return true;
    }
};

}  // namespace platform
