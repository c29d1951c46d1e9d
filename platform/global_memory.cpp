/*
 * Backs raw block handles with heap vectors: allocation builds a zero-filled block and releases
 * its ownership to the caller, and freeing adopts the handle back so it is deleted.
 */
#include "platform/global_memory.h"

#include <new>

namespace platform {

HGLOBAL GlobalAlloc(std::size_t size) {
    try {
        auto block = std::make_unique<GlobalBlock>();
        block->bytes.resize(size);
        return GlobalRelease(std::move(block));
    } catch (const std::bad_alloc &) {
        return nullptr;
    } catch (const std::length_error &) {
        return nullptr;
    }
}

void GlobalFree(HGLOBAL block) { GlobalAdopt(block); }

// A null handle has size 0 and locks to null.
std::size_t GlobalSize(HGLOBAL block) { return block ? block->bytes.size() : 0; }

std::uint8_t *GlobalLock(HGLOBAL block) { return block ? block->bytes.data() : nullptr; }

}  // namespace platform
