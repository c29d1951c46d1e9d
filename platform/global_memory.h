#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The stand-in of a global memory block: bytes handed from one side to another (a window message's
// result, a scanned page from the source manager). Whoever holds the block frees it.
struct GlobalBlock {
    std::vector<std::uint8_t> bytes;
};

// A block crossing a C-style interface (the TWAIN entry point) travels as a raw handle; these
// four are the only places that turn it back into ownership.
using HGLOBAL = GlobalBlock *;

// A zero-filled block of size bytes; null when the memory is not there.
HGLOBAL GlobalAlloc(std::size_t size);
// Takes the block back and frees it; null is ignored.
void GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
std::uint8_t *GlobalLock(HGLOBAL block);

// Hands a block over as a handle, and takes a handle back into ownership.
inline HGLOBAL GlobalRelease(std::unique_ptr<GlobalBlock> block) { return block.release(); }
inline std::unique_ptr<GlobalBlock> GlobalAdopt(HGLOBAL block) { return std::unique_ptr<GlobalBlock>(block); }

}  // namespace platform
